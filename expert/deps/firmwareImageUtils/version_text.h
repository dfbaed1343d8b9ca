// Firmware version texts such as 26.3.0f238, packed into one number that compares as versions
// do: major (0-255) in bits 31-24, minor (0-15) in 23-20, fix (0-15) in 19-16, the phase letter
// (d 0, a 1, b 2, f 3) in 15-14 and the build (0-16383) in 13-0.
#pragma once

#include <cstdint>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

// The packed version, or 0 when the text has another form. Each number has at least one digit
// and no leading zero (0 itself is allowed); whatever follows the build number is ignored.
uint32_t parseVersion(std::string_view text) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
