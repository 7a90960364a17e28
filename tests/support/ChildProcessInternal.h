#pragma once
// What the two systems' ChildProcess share.
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace skinwell::test {

// The option that starts a test executable as a child work: <exe> --skinwell-child <name> <arguments>,
// each argument encoded (EncodeChildArgument), so that any bytes pass any command line.
inline constexpr const char *ChildWorkOption = "--skinwell-child";

std::string EncodeChildArgument(const std::string &argument);
std::optional<std::string> DecodeChildArgument(const std::string &encoded);

// Runs the registered work in this process: its exit code; 3 when it threw, 125 when there is no
// such work.
int CallChildWork(const std::string &name, const std::vector<std::string> &arguments);

// Reads what the child wrote: the bytes read, 0 at its end, negative on an error.
long ReadChildOutput(ChildProcessNative *native, char *buffer, std::size_t size);

} // namespace skinwell::test
