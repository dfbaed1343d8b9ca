// The text form of a packed firmware version: major.minor.fix, a phase letter (d, a, b, f) and
// the build number, as in 26.3.0f238 for 0x1A30C0EE.
#pragma once

#include <cstdint>
#include <string>

namespace qvsim {

std::string firmwareVersionText(uint32_t packed);

} // namespace qvsim
