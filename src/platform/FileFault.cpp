/*
 * Keeps one fault plan per thread and decides at each call whether it strikes; the plan is only
 * pointed to, so it must outlive its use.
 */
#include "platform/FileFault.h"

#include "platform/FileError.h"

#include <cstdlib>
#include <cstring>

namespace skinwell {

namespace detail {

thread_local FileFault *fileFault = nullptr;

bool FailThisCall(FileFault &fault, const char *name, int fd, const char *path)
{
    if (fault.only != nullptr && std::strcmp(fault.only, name) != 0)
        return false;
    if (fault.trace)
        fault.trace(fault.traceContext, name, fd, path);
    // Counted whether it fails or not: failCall 2 lets calls 0 and 1 through and fails the third.
    if (fault.calls++ != fault.failCall)
        return false;
    if (fault.exitCode >= 0)
        std::_Exit(fault.exitCode);
    fault.failed = name;
    SetLastFileErrorFromErrno(fault.error);
    return true;
}

} // namespace detail

void SetFileFault(FileFault *fault) { detail::fileFault = fault; }

FileFault *CurrentFileFault() { return detail::fileFault; }

} // namespace skinwell
