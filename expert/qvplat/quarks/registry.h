// Registry values under HKEY_LOCAL_MACHINE. Every operation answers a Win32 error number (0 for
// success). On POSIX the registry is a file tree under the directory named by QV_REGISTRY_ROOT
// (default /etc/qvregistry): a key is a directory, a value a file holding its bytes. The value's
// type is 1 (a string) unless a file named after the value with ".type" appended holds another
// type number in decimal. Names that cannot be files there (the unnamed default value, a key or
// value named "." or "..", a value name holding a slash) answer kWin32ErrorInvalidName.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

using tRegistryKey = void*;

constexpr uint32_t kRegistryReadAccess = 0x20019; // KEY_READ
constexpr uint32_t kRegistryTypeString = 1;       // REG_SZ
constexpr uint32_t kRegistryTypeExpandString = 2; // REG_EXPAND_SZ
constexpr uint32_t kRegistryTypeBinary = 3;       // REG_BINARY
constexpr uint32_t kRegistryTypeMultiString = 7;  // REG_MULTI_SZ

constexpr uint32_t kWin32ErrorFileNotFound = 2;
constexpr uint32_t kWin32ErrorAccessDenied = 5;
constexpr uint32_t kWin32ErrorMoreData = 234;
constexpr uint32_t kWin32ErrorInvalidName = 123;

uint32_t openLocalMachineKey(const char* subKey, uint32_t access, tRegistryKey& key) noexcept;

// Reads a value as RegQueryValueExA does: with data null only size (and type) are answered;
// with a buffer too small for the value the answer is kWin32ErrorMoreData and size holds the
// size needed.
uint32_t queryValue(tRegistryKey key, const char* valueName, uint32_t* type, uint8_t* data,
                    uint32_t* size) noexcept;

void closeKey(tRegistryKey key) noexcept;

// Writing and deleting, for programs that prepare a machine (tests, tools); the key is created
// when missing.
uint32_t writeLocalMachineValue(const char* subKey, const char* valueName, uint32_t type,
                                const void* data, uint32_t size) noexcept;
uint32_t deleteLocalMachineValue(const char* subKey, const char* valueName) noexcept;
// Deletes a key that has no subkeys, with its values.
uint32_t deleteLocalMachineKey(const char* subKey) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
