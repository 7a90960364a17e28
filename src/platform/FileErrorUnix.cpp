/*
 * The last failure lives in errno here, so read it before another call changes it.
 */
#include "platform/FileError.h"

#include <cerrno>

namespace skinwell {

int LastFileError() { return WinErrorFromErrno(errno); }

int WinErrorFromErrorCode(const std::error_code &ec) { return WinErrorFromErrno(ec.value()); }

void SetLastFileErrorFromErrno(int err) { errno = err; }

} // namespace skinwell
