// How the POSIX registry maps keys and values to files: a key is a directory below the registry
// root ($QV_REGISTRY_ROOT, /etc/qvregistry when that is unset or empty), each part of its path a
// directory; a value is a file in its key's directory.
#pragma once

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

constexpr uint32_t kWin32ErrorNotEnoughMemory = 8;
constexpr uint32_t kWin32ErrorInvalidHandle = 6;
constexpr uint32_t kWin32ErrorInvalidParameter = 87;

// The directory of the key (a null or empty subKey is the root itself). Backslashes and slashes
// both separate parts; empty parts are skipped. Answers 0, kWin32ErrorInvalidName for a part
// "." or ".." (which would lead out of the tree), or kWin32ErrorNotEnoughMemory.
uint32_t keyDirectory(const char* subKey, std::string& path) noexcept;

// Whether the name can be the file of a value in its key's directory.
bool isValueFileName(const char* valueName) noexcept;

// The Win32 error number that stands for a failed file operation's errno.
uint32_t win32ErrorOf(int errorNumber) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
