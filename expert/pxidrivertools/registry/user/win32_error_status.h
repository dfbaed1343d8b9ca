// The platform status code a Win32 error number stands for, as the registry reader records it.
#pragma once

#include <cstdint>

namespace nQvPxiDriverTools_1_0 {

// A system call failed for a reason the platform codes do not name; also what every failed
// registry call ends as when its own code was only a warning.
constexpr int32_t kPlatErrSystemCallFailed = -52003;

// Looks the error up in the mapping table; a number not in it maps to kPlatErrSystemCallFailed.
int32_t platStatusFromWin32Error(uint32_t win32Error) noexcept;

} // namespace nQvPxiDriverTools_1_0
