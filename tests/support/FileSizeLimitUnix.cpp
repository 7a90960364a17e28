/*
 * Runs a function in a forked child and brings its returned text back through a pipe, with the
 * exit status beside it. The file size limit is set inside that child, before the work, so the
 * test process keeps its own limits. Whatever the work changes in memory is lost with the child;
 * only the report and files on disk remain.
 */
#include "support/FileSizeLimit.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace skinwell::test {

namespace {

void WriteAll(int fd, const std::string &text)
{
    for (std::size_t done = 0; done < text.size();) {
        // A write may take only part of a long report, so the loop goes on from where it stopped.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()> &work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(pipeFds[0]);
        int code = 0;
        std::string report;
        try {
            report = work();
        } catch (const std::exception &e) {
            report = std::string("uncaught: ") + e.what();
            code = 3;
        } catch (...) {
            report = "uncaught: unknown";
            code = 3;
        }
        WriteAll(pipeFds[1], report);
        ::close(pipeFds[1]);
        ::_exit(code); // no destructors or atexit handlers of the parent's objects in the child
    }
    ::close(pipeFds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    // The pipe is emptied before waitpid: a child with a report larger than the pipe holds would
    // block in its write and never exit.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        outcome.report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    return outcome;
}

void LimitFileSizes(std::uint64_t maxFileBytes)
{
    // By default this signal ends the process, and the work would never see the failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error(std::string("setrlimit failed: ") + std::strerror(errno));
}

ChildOutcome RunWithFileSizeLimit(std::uint64_t maxFileBytes, const std::function<std::string()> &work)
{
    return RunInChild([&] {
        // A failure to set the limit throws within the work, so it comes back as an "uncaught: "
        // report with exit code 3.
        LimitFileSizes(maxFileBytes);
        return work();
    });
}

} // namespace skinwell::test
