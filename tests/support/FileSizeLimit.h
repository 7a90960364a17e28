#pragma once
// Test support: running a piece of the program as if the disk were full. The work runs in a forked
// child whose files may not grow past a limit (RLIMIT_FSIZE, with SIGXFSZ ignored so a write past
// it fails with EFBIG like one on a full disk), and the child's report comes back as text.
#include <cstdint>
#include <functional>
#include <string>

namespace skinwell::test {

struct ChildOutcome {
    bool exited = false;   // ended normally (not by a signal)
    int exitCode = -1;
    std::string report;    // what the work returned
};

// Runs work in a forked child process. The work's return value is the report; an exception that
// escapes it is reported as "uncaught: <what>" with exit code 3.
ChildOutcome RunInChild(const std::function<std::string()> &work);

// Limits every file the current process writes to maxFileBytes, with SIGXFSZ ignored, so that a
// write past it fails as on a full disk; throws std::runtime_error when the limit cannot be set.
void LimitFileSizes(std::uint64_t maxFileBytes);

// Runs work in a child process whose files are limited to maxFileBytes, as RunInChild does.
ChildOutcome RunWithFileSizeLimit(std::uint64_t maxFileBytes, const std::function<std::string()> &work);

} // namespace skinwell::test
