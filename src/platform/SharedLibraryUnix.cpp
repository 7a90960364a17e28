/*
 * Loads a library with dlopen, finds functions through the handle that gives, and sorts errno
 * values of failed connections into ConnectError cases.
 */
#include "platform/SharedLibrary.h"

#include <cerrno>
#include <dlfcn.h>

namespace skinwell {

void *LoadSharedLibrary(const char *fileName, std::string &error)
{
    // RTLD_NOW binds undefined functions here, so a missing one fails the load, not a later call.
    void *library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        error = why ? why : std::string("cannot load ") + fileName;
    }
    return library;
}

void *SharedLibraryFunction(void *library, const char *name) { return dlsym(library, name); }

ConnectError ConnectErrorOf(long systemError)
{
    if (systemError == ECONNREFUSED)
        return ConnectError::Refused;
    if (systemError == ENETUNREACH || systemError == EHOSTUNREACH)
        return ConnectError::Unreachable;
    return ConnectError::Other;
}

} // namespace skinwell
