/*
 * Keeps the process-wide default wait, which the one-argument WriterLock constructor reads each
 * time it delegates to the two-argument one.
 */
#include "platform/WriterLock.h"

namespace skinwell {

namespace {

std::chrono::milliseconds lockWait = std::chrono::seconds(10);

} // namespace

std::chrono::milliseconds WriterLockWait() { return lockWait; }

void SetWriterLockWait(std::chrono::milliseconds wait) { lockWait = wait; }

WriterLock::WriterLock(std::string_view filePath) : WriterLock(filePath, lockWait) {}

} // namespace skinwell
