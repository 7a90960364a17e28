#pragma once
// Test support: a piece of a test run in a process of its own, to be killed there or to end
// there as a crash ends a program (no clean-up), while the test looks on from outside.
//
// The piece is a child work: a function registered by name (SKINWELL_CHILD_WORK) that takes
// strings and gives an exit code. On Linux the test process forks and the child calls it; on
// Windows, which cannot fork, the test executable is started again (CreateProcessW) with the
// work's name and its arguments, and its main runs the work instead of the tests
// (RunChildWorkIfAsked). Either way the child begins in the test's working folder with its
// environment, and knows only what its arguments tell it.
#include <optional>
#include <string>
#include <vector>

namespace skinwell::test {

using ChildWork = int (*)(const std::vector<std::string> &arguments);

struct ChildWorkRegistration {
    ChildWorkRegistration(const char *name, ChildWork work);
};

// Defines and registers a child work: SKINWELL_CHILD_WORK(HoldLock) { ... return 0; }, with the
// arguments as `arguments`.
#define SKINWELL_CHILD_WORK(name)                                                                         \
    static int name##ChildWork(const std::vector<std::string> &arguments);                              \
    static const ::skinwell::test::ChildWorkRegistration name##ChildWorkRegistration(#name, name##ChildWork); \
    static int name##ChildWork([[maybe_unused]] const std::vector<std::string> &arguments)

// For a test executable's main: when its arguments ask for a child work, runs it and gives its
// exit code; otherwise nothing.
std::optional<int> RunChildWorkIfAsked(int argc, char **argv);

// In a child work: a line to the test that started it (the child's standard output), sent at
// once.
void TellParent(const std::string &line);

struct ChildProcessNative; // the system's handles of a child

class ChildProcess {
public:
    // Starts the registered work with the arguments; throws std::runtime_error when it cannot.
    ChildProcess(const std::string &work, const std::vector<std::string> &arguments);
    ~ChildProcess(); // kills a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // The child's next line (without its line end); nullopt once it has closed its output.
    std::optional<std::string> ReadLine();
    // Ends the child at once, as a kill or a power cut ends a program (SIGKILL,
    // TerminateProcess), and waits for its end.
    void Kill();
    // Waits for the child's end: its exit code, or -1 when it was killed (by Kill or a signal).
    int Wait();

    // The exit code with which a killed child ends (Kill, TerminateProcess).
    static constexpr int KilledCode = -1;

private:
    ChildProcessNative *native_ = nullptr;
    std::string buffered_;
    std::optional<int> status_;
};

// Starts the work, reads what it tells until its end, and gives its exit code and those lines.
struct ChildResult {
    int exitCode = -1; // -1: killed
    std::vector<std::string> lines;
};
ChildResult RunChild(const std::string &work, const std::vector<std::string> &arguments);

} // namespace skinwell::test
