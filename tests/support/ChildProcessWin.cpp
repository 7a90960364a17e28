/*
 * Starts the test executable a second time as the child and holds its process handle and the read
 * end of a pipe bound to its standard output. The constructor builds a command line that
 * RunChildWorkIfAsked can take apart in the new process. Output has to be read before Wait or
 * Kill, as both close the handles; the stored status then answers later calls and tells the
 * destructor that nothing is left to end.
 */
#include "support/ChildProcess.h"

#include <windows.h>

#include <stdexcept>

#include "support/ChildProcessInternal.h"

namespace skinwell::test {

struct ChildProcessNative {
    HANDLE process = nullptr;
    HANDLE output = nullptr; // the read end of the child's standard output
    bool killed = false;
};

namespace {

// The exit code TerminateProcess gives a killed child.
constexpr UINT TerminatedCode = 0xDEAD;

std::wstring Wide(const std::string &text)
{
    std::wstring wide;
    for (unsigned char c : text) // the option, a work's name and encoded arguments: ASCII
        wide += static_cast<wchar_t>(c);
    return wide;
}

std::wstring OwnPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            throw std::runtime_error("ChildProcess: the test's own path is unknown");
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // result is complete; otherwise the buffer doubles, from 260 to 520 and so on.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// An inheritable copy of a handle of this process; null when there is none.
HANDLE Inheritable(HANDLE handle)
{
    HANDLE copy = nullptr;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

} // namespace

ChildProcess::ChildProcess(const std::string &work, const std::vector<std::string> &arguments)
{
    const std::wstring self = OwnPath();
    // The path is quoted because it may hold spaces; encoded arguments are only "x" and hex digits
    // and need no quotes.
    std::wstring commandLine = L"\"" + self + L"\" " + Wide(ChildWorkOption) + L" " + Wide(work);
    for (const std::string &argument : arguments)
        commandLine += L" " + Wide(EncodeChildArgument(argument));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        throw std::runtime_error("ChildProcess: no pipe");
    // The pipe was made with both ends inheritable; the child is to get the write end alone.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                               nullptr);
    HANDLE errors = Inheritable(GetStdHandle(STD_ERROR_HANDLE));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    // Without a standard error to pass on, the child's error messages arrive among the lines that
    // ReadLine gives.
    startup.hStdError = errors ? errors : writeEnd;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    const BOOL started = CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &info);
    // While this process held a write end, the pipe would never report its end and ReadLine would
    // wait forever after the child's last line.
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE)
        CloseHandle(input);
    if (errors)
        CloseHandle(errors);
    if (!started) {
        CloseHandle(readEnd);
        throw std::runtime_error("ChildProcess: CreateProcessW failed (" + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(info.hThread);
    native_ = new ChildProcessNative{info.hProcess, readEnd};
}

ChildProcess::~ChildProcess()
{
    if (!status_)
        Kill();
    delete native_;
}

long ReadChildOutput(ChildProcessNative *native, char *buffer, std::size_t size)
{
    DWORD n = 0;
    // A broken pipe means that the last write end is closed, which is the normal end of output and
    // not an error.
    if (!ReadFile(native->output, buffer, static_cast<DWORD>(size), &n, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    return static_cast<long>(n);
}

void ChildProcess::Kill()
{
    if (status_)
        return;
    // Terminating fails on a child that has already ended; the flag then stays false and Wait
    // gives the child's own exit code.
    native_->killed = TerminateProcess(native_->process, TerminatedCode) != 0;
    Wait();
}

int ChildProcess::Wait()
{
    if (status_)
        return *status_;
    WaitForSingleObject(native_->process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(native_->process, &code);
    CloseHandle(native_->process);
    CloseHandle(native_->output);
    status_ = native_->killed ? KilledCode : static_cast<int>(code);
    return *status_;
}

} // namespace skinwell::test
