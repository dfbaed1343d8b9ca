// Attribute ids that give the simulated hardware its shape: the link-manager attributes the
// topology's named fields stand for, and those the chassis description is linked through.
#pragma once

#include <cstdint>

namespace qvsim {

// Link manager.
inline constexpr uint32_t kLinkAttrKind = 0x1006700;
inline constexpr uint32_t kLinkAttrName = 0x2006900;
inline constexpr uint32_t kLinkAttrPciBus = 0x1006800;
inline constexpr uint32_t kLinkAttrPciDevice = 0x1006900;
inline constexpr uint32_t kLinkAttrPciFunction = 0x1006A00;
// A switchbox reports the text of its chassis here unless it has a text of its own.
inline constexpr uint32_t kLinkAttrChassisText = 0x2006D00;

// Cabled-PCIe driver: the firmware version text, which applying firmware may replace.
inline constexpr uint32_t kCardAttrFirmwareVersion = 0x10000400;

} // namespace qvsim
