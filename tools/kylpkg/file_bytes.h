// Whole files in and out, with the reason of a failure as the system words it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kylpkg {

// Reads the whole file; on failure answers false with the reason.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// Writes the bytes as the whole file; on failure answers false with the reason.
bool writeFileBytes(const std::string& path, const std::string& bytes, std::string& error);

} // namespace kylpkg
