// Named property tags of the items this expert publishes. Tags are the host's 32-bit property
// tags; an indexed tag is a base tag plus an entry index from 0 to kMaxEntryIndex.
#ifndef QVKYLCFE_CXPROPTAGS_H
#define QVKYLCFE_CXPROPTAGS_H

#include <cstdint>

// The largest entry index an indexed tag carries.
inline constexpr uint32_t kMaxEntryIndex = 0xFFE;

// Every item.
inline constexpr uint32_t kPropVendor = 0x1004000;         // string
inline constexpr uint32_t kPropKind = 0x1D008000;          // unsigned long: 1, 10, 11, 12 or 0
inline constexpr uint32_t kPropExtra = 0x1D00A000;         // long, only when the device has it
inline constexpr uint32_t kPropEntryCount = 0x1D000000;    // long
inline constexpr uint32_t kPropEntrySlotPath = 0x1D002000; // + index: string
inline constexpr uint32_t kPropEntryText = 0x1D004000;     // + index: string
inline constexpr uint32_t kPropEntryNumberA = 0x1D00D000;  // + index: long
inline constexpr uint32_t kPropEntryNumberB = 0x1D00E000;  // + index: long

// PCI location (host cards and the system controller).
inline constexpr uint32_t kPropPciBus = 0x1018000;      // unsigned long
inline constexpr uint32_t kPropPciDevice = 0x1019000;   // unsigned long
inline constexpr uint32_t kPropPciFunction = 0x101A000; // unsigned long

// Switchbox.
inline constexpr uint32_t kPropChassisText = 0x1D009000; // string

// PCIe-KX16 host card.
inline constexpr uint32_t kPropFirmwareVersion = 0x102F000; // string

#endif
