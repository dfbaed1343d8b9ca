// Reads the installed version of the chassis platform services from the registry as UTF-8 text.
#pragma once

#include "status/plat_status.h"

#include <cstdint>
#include <string>

namespace nQvPxiDriverTools_1_0 {

using qverr::tPlatStatus;

// Where the version lives, under HKEY_LOCAL_MACHINE.
constexpr const char* kRuntimeVersionKey = "SOFTWARE\\Quorvix\\QV-ORIEL\\CurrentVersion";
constexpr const char* kRuntimeVersionValue = "RuntimeVersion";

// Reads the value kRuntimeVersionValue of kRuntimeVersionKey. A string value (types 1, 2 and 7)
// is converted from the ANSI code page to UTF-8 and ends at its first NUL, so a multi-string
// gives its first string; any other type gives its raw bytes up to the first NUL. A registry
// failure records its Win32 error through the mapping table and then kPlatErrSystemCallFailed;
// a failure leaves out empty and type 0. Nothing happens when status already holds an error.
void readRegistryString(uint32_t& type, std::string& out, tPlatStatus& status) noexcept;

} // namespace nQvPxiDriverTools_1_0
