#pragma once
// A seam for fault tests: the file operations of this layer count the system calls they make that
// write, read or change names (open, read, write, copy_file_range, fsync, close, rename, mkdir,
// unlink, rmdir, chmod, fchmod, futimens, flock, sync_file_range, syncfs, and the opendir of a listing whose failure is not
// passed over) and fail the one a test names with the errno it names, as a full disk or a failing
// device would. A plan may instead end the process at that call (_exit, no clean-up), as a kill
// or a power cut ends it, and may have every counted call told to a trace with the descriptor or
// the path it works on. No plan is set in a normal run, and a call then costs the test of one
// pointer.
namespace skinwell {

struct FileFault {
    long failCall = -1;           // the call that fails, counted from 0; -1: none
    int error = 0;                // the errno it fails with
    long calls = 0;               // the calls counted so far
    const char *failed = nullptr; // the name of the call that was failed, once it was
    const char *only = nullptr;   // when set, only the calls of this name are counted and failed
    int exitCode = -1;            // when 0 or more, the call that fails ends the process with it instead
    // Told of every counted call before it is made: its name, and the descriptor (-1 when none) or
    // the path (null when none) it works on; for a rename, the new name. On Windows the calls keep
    // the names of the Linux calls they stand for (CreateFileW "open", FlushFileBuffers "fsync",
    // MoveFileExW "rename", ...), and a call on an open file is told with the file's native path
    // in UTF-8, its descriptor -1.
    void (*trace)(void *context, const char *name, int fd, const char *path) = nullptr;
    void *traceContext = nullptr;
};

// Sets the plan for the calls of the current thread; null ends it.
void SetFileFault(FileFault *fault);
// The plan of the current thread, or null: a thread that does another's work takes it over.
FileFault *CurrentFileFault();

namespace detail {
extern thread_local FileFault *fileFault;
bool FailThisCall(FileFault &fault, const char *name, int fd, const char *path);
} // namespace detail

// Whether the call about to be made is the one to fail; errno is then set. fd or path: what the
// call works on, for a trace.
inline bool FileCallFails(const char *name, int fd = -1, const char *path = nullptr)
{
    return detail::fileFault != nullptr && detail::FailThisCall(*detail::fileFault, name, fd, path);
}

} // namespace skinwell
