#include "platform/FileFault.h"

#include <cerrno>
#include <cstring>

namespace skinwell {

namespace detail {

thread_local FileFault *fileFault = nullptr;

bool FailThisCall(FileFault &fault, const char *name)
{
    if (fault.only != nullptr && std::strcmp(fault.only, name) != 0)
        return false;
    if (fault.calls++ != fault.failCall)
        return false;
    fault.failed = name;
    errno = fault.error;
    return true;
}

} // namespace detail

void SetFileFault(FileFault *fault) { detail::fileFault = fault; }

FileFault *CurrentFileFault() { return detail::fileFault; }

} // namespace skinwell
