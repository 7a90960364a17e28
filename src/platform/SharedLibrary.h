#pragma once
// Loading a library when it is first needed (libcurl for the first request), and the network
// errors that the system reports through it.
#include <string>

namespace skinwell {

// Loads the library of that file name (on Linux its soname, through the system's library path;
// on Windows the DLL, from the program's folder first). Null when it cannot be loaded, with the
// system's reason in `error`. A loaded library is never unloaded.
void *LoadSharedLibrary(const char *fileName, std::string &error);

// The address of a function of a loaded library; null when it has none.
void *SharedLibraryFunction(void *library, const char *name);

// What the system's error code of a failed connection (errno on Linux, WSAGetLastError's code on
// Windows, as libcurl's CURLINFO_OS_ERRNO gives it) means for the text the user reads.
enum class ConnectError {
    Refused,     // the server refused the connection (ECONNREFUSED, WSAECONNREFUSED)
    Unreachable, // no route to the server's network or host (ENETUNREACH, EHOSTUNREACH and theirs)
    Other,
};
ConnectError ConnectErrorOf(long systemError);

} // namespace skinwell
