#include "support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ChildProcessInternal.h"

namespace skinwell::test {

struct ChildProcessNative {
    pid_t pid = -1;
    int output = -1; // the read end of the child's standard output
};

ChildProcess::ChildProcess(const std::string &work, const std::vector<std::string> &arguments)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("ChildProcess: no pipe");
    // What this process has buffered is not the child's to write a second time.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        throw std::runtime_error("ChildProcess: fork failed");
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[1]);
        // No destructors or atexit handlers of the test's objects in the child.
        ::_exit(CallChildWork(work, arguments));
    }
    ::close(pipeFds[1]);
    native_ = new ChildProcessNative{pid, pipeFds[0]};
}

ChildProcess::~ChildProcess()
{
    if (!status_)
        Kill();
    delete native_;
}

long ReadChildOutput(ChildProcessNative *native, char *buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(native->output, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<long>(n);
    }
}

void ChildProcess::Kill()
{
    if (status_)
        return;
    ::kill(native_->pid, SIGKILL);
    Wait();
}

int ChildProcess::Wait()
{
    if (status_)
        return *status_;
    int status = 0;
    while (::waitpid(native_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(native_->output);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : KilledCode;
    return *status_;
}

} // namespace skinwell::test
