// The cabled-PCIe driver's text attributes of a PCIe-KX16 card that the card's item reads.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// The card's own text; the diagnostic reads it too.
inline constexpr uint32_t kCabledAttrTextA = 0x10000200;
inline constexpr uint32_t kCabledAttrTextB = 0x10000300;
// The card's firmware version text ("26.3.0f238").
inline constexpr uint32_t kCabledAttrFirmwareVersion = 0x10000400;

} // namespace nQvKylConfixExpert_15_0
