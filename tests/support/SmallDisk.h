#pragma once
// Test support: a disk that fills up. A folder becomes a disk of a few bytes for the process that
// asks: a tmpfs of that size mounted on it in a mount namespace of the process's own where the
// system allows it (root with CAP_SYS_ADMIN), so that nothing of it is seen outside the process
// and it goes with the process; elsewhere every file the process writes is limited to that size
// (RLIMIT_FSIZE with SIGXFSZ ignored), which a write past it meets as a full disk (EFBIG). Either
// way a write that does not fit fails, and the program reports "I/O error 112". With the
// environment's SKINWELL_SMALL_DISK set to "limit", the file size limit is taken everywhere.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "support/FileSizeLimit.h"
#include "support/TempDir.h" // DiskSnapshot

namespace skinwell::test {

enum class SmallDiskKind { Tmpfs, FileSizeLimit };

// Makes folder a disk of `bytes` for the current process, which should be a child made for the
// purpose; what the folder held is on the new disk too. Throws std::runtime_error when neither
// way works.
SmallDiskKind MakeSmallDisk(const std::filesystem::path &folder, std::uint64_t bytes);

// Runs work in a forked child on a small disk at folder; the work's return value is the report.
ChildOutcome RunOnSmallDisk(const std::filesystem::path &folder, std::uint64_t bytes,
                            const std::function<std::string()> &work);


} // namespace skinwell::test
