/*
 * Keeps the registry of child works and does the part of running them that is the same on both
 * systems. A work enters the registry while statics are initialised; a child reaches it through
 * CallChildWork, either straight after a fork or by way of RunChildWorkIfAsked, which decodes the
 * command line first. In the other direction, lines written by TellParent travel down the child's
 * standard output and are cut apart again by ReadLine.
 */
#include "support/ChildProcess.h"

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

#include "support/ChildProcessInternal.h"

namespace skinwell::test {

namespace {

// A static inside the function is built on first use, so registrations in other source files can
// run before this file's own statics are set up.
std::map<std::string, ChildWork> &Works()
{
    static std::map<std::string, ChildWork> works;
    return works;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

ChildWorkRegistration::ChildWorkRegistration(const char *name, ChildWork work) { Works()[name] = work; }

std::string EncodeChildArgument(const std::string &argument)
{
    static const char digits[] = "0123456789abcdef";
    // The leading "x" keeps an empty argument visible as a word of its own: "" becomes "x", and "a
    // b" becomes "x612062".
    std::string encoded = "x";
    for (unsigned char c : argument) {
        encoded += digits[c >> 4];
        encoded += digits[c & 15];
    }
    return encoded;
}

std::optional<std::string> DecodeChildArgument(const std::string &encoded)
{
    // One "x" plus two digits a byte always makes an odd length, so an even one has lost or gained
    // a character.
    if (encoded.empty() || encoded[0] != 'x' || encoded.size() % 2 != 1)
        return std::nullopt;
    std::string argument;
    for (std::size_t at = 1; at < encoded.size(); at += 2) {
        const int high = HexDigit(encoded[at]), low = HexDigit(encoded[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        argument += static_cast<char>(high * 16 + low);
    }
    return argument;
}

int CallChildWork(const std::string &name, const std::vector<std::string> &arguments)
{
    const auto work = Works().find(name);
    if (work == Works().end()) {
        std::fprintf(stderr, "no child work named %s\n", name.c_str());
        return 125;
    }
    // Stays 3 when the work throws, since the assignment below is then never reached.
    int code = 3;
    try {
        code = work->second(arguments);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "child work %s: uncaught: %s\n", name.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "child work %s: uncaught exception\n", name.c_str());
    }
    // A forked child leaves through _exit, which does not flush stdio, so anything still buffered
    // would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

std::optional<int> RunChildWorkIfAsked(int argc, char **argv)
{
    if (argc < 3 || std::string(argv[1]) != ChildWorkOption)
        return std::nullopt;
    std::vector<std::string> arguments;
    for (int i = 3; i < argc; ++i) {
        const std::optional<std::string> argument = DecodeChildArgument(argv[i]);
        if (!argument) {
            std::fprintf(stderr, "a child work's argument is not encoded: %s\n", argv[i]);
            return 125;
        }
        arguments.push_back(*argument);
    }
    return CallChildWork(argv[2], arguments);
}

void TellParent(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::optional<std::string> ChildProcess::ReadLine()
{
    for (;;) {
        const std::size_t end = buffered_.find('\n');
        if (end != std::string::npos) {
            // The line end of a text stream: LF, or CR LF on Windows.
            std::string line = buffered_.substr(0, end > 0 && buffered_[end - 1] == '\r' ? end - 1 : end);
            buffered_.erase(0, end + 1);
            return line;
        }
        char buffer[4096];
        const long n = ReadChildOutput(native_, buffer, sizeof buffer);
        if (n <= 0) {
            // Output that ends without a line end still counts: the rest is given as a last line,
            // and the call after that gives nullopt.
            if (buffered_.empty())
                return std::nullopt;
            std::string line;
            line.swap(buffered_);
            return line;
        }
        buffered_.append(buffer, static_cast<std::size_t>(n));
    }
}

ChildResult RunChild(const std::string &work, const std::vector<std::string> &arguments)
{
    ChildProcess child(work, arguments);
    ChildResult result;
    // Reading comes before Wait, because Wait closes the read end and a child blocked on a full
    // pipe would never finish.
    while (std::optional<std::string> line = child.ReadLine())
        result.lines.push_back(*line);
    result.exitCode = child.Wait();
    return result;
}

} // namespace skinwell::test
