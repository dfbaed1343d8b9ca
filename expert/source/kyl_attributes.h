// The link-manager attributes the devices read, by id. An indexed attribute is a base plus an
// entry index; the link manager reports an attribute a device lacks as the text "_" or the
// number -1 (kylManagerWrapper/kyl_manager_codes.h).
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// Every device.
inline constexpr uint32_t kKylAttrName = 0x2006900;      // text
inline constexpr uint32_t kKylAttrKind = 0x1006700;      // int32, see kyl_device_kind.h
inline constexpr uint32_t kKylAttrExtra = 0x1006B00;     // int32; decides the entry numbers
inline constexpr uint32_t kKylAttrListCount = 0x1006600; // int32: entries of the entry list

// Entry i of the entry list.
inline constexpr uint32_t kKylAttrSlotPath = 0x2006700;     // + i: text; entry 0 is the device's
inline constexpr uint32_t kKylAttrEntryText = 0x2006800;    // + i: text
inline constexpr uint32_t kKylAttrEntryNumberA = 0x1006E00; // + i: int32
inline constexpr uint32_t kKylAttrEntryNumberB = 0x1006F00; // + i: int32

// Host cards and switchboxes.
inline constexpr uint32_t kKylAttrHostText = 0x2006C00;    // text
inline constexpr uint32_t kKylAttrPciBus = 0x1006800;      // int32
inline constexpr uint32_t kKylAttrPciDevice = 0x1006900;   // int32
inline constexpr uint32_t kKylAttrPciFunction = 0x1006A00; // int32

// Switchboxes.
inline constexpr uint32_t kKylAttrSwitchboxTextA = 0x2006500; // text
inline constexpr uint32_t kKylAttrSwitchboxTextB = 0x2006600; // text
inline constexpr uint32_t kKylAttrChassisText = 0x2006D00;    // text; follows the chassis

} // namespace nQvKylConfixExpert_15_0
