#include "platform/FileFault.h"

#include <cerrno>

namespace skinwell {

namespace detail {

thread_local FileFault *fileFault = nullptr;

bool FailThisCall(FileFault &fault, const char *name)
{
    if (fault.calls++ != fault.failCall)
        return false;
    fault.failed = name;
    errno = fault.error;
    return true;
}

} // namespace detail

void SetFileFault(FileFault *fault) { detail::fileFault = fault; }

} // namespace skinwell
