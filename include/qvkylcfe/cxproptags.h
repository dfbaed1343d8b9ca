// Property tags of the items this expert publishes, with the type each carries. Tags are the
// host's 32-bit property tags; an indexed tag is a base tag plus an entry index from 0 to
// kMaxEntryIndex. A value the link manager or a driver does not report is published as the text
// "_" or the number -1 (0xFFFFFFFF for an unsigned long).
#ifndef QVKYLCFE_CXPROPTAGS_H
#define QVKYLCFE_CXPROPTAGS_H

#include <cstdint>

// The largest entry index an indexed tag carries.
inline constexpr uint32_t kMaxEntryIndex = 0xFFE;

// Every item.
inline constexpr uint32_t kPropPresent = 0x1001000;        // bool: true
inline constexpr uint32_t kPropVendor = 0x1004000;         // string: "Quorvix"
inline constexpr uint32_t kPropStatus = 0x1005000;         // unsigned long: 0
inline constexpr uint32_t kPropCardText = 0x1007000;       // string: the PCIe-KX16's, else empty
inline constexpr uint32_t kPropEnabled = 0x1008000;        // bool: true
inline constexpr uint32_t kPropRevision = 0x101C000;       // long: 1
inline constexpr uint32_t kPropDeviceClass = 0x102A000;    // long: 4100
inline constexpr uint32_t kPropExpertVersion = 0x1037000;  // unsigned long: 0x1A0003 (26.3)
inline constexpr uint32_t kPropInstanceCount = 0x1024000;  // long: 1
inline constexpr uint32_t kPropComment = 0x1075000;        // string: empty
inline constexpr uint32_t kPropName = 0x101D000;           // string: the item's name
inline constexpr uint32_t kPropDisplayName = 0x101F000;    // string: the item's name
inline constexpr uint32_t kPropKind = 0x1D008000;          // unsigned long: 1, 10, 11, 12 or 0
inline constexpr uint32_t kPropExtra = 0x1D00A000;         // long, only when the device has it
inline constexpr uint32_t kPropEntryCount = 0x1D000000;    // long: as the link manager reports it
inline constexpr uint32_t kPropEntrySlotPath = 0x1D002000; // + index: string
inline constexpr uint32_t kPropEntryText = 0x1D004000;     // + index: string
inline constexpr uint32_t kPropEntryNumberA = 0x1D00D000;  // + index: long, with kPropExtra only
inline constexpr uint32_t kPropEntryNumberB = 0x1D00E000;  // + index: long, with kPropExtra only

// PCI host cards (the PCIe-KX16 and the switchbox among them) and the system controller.
inline constexpr uint32_t kPropPlugInCard = 0x1002000;  // unsigned long: 1 a card, 0 integrated
inline constexpr uint32_t kPropModel = 0x1006000;       // string: the host text, "Integrated KYL"
inline constexpr uint32_t kPropPciBus = 0x1018000;      // unsigned long
inline constexpr uint32_t kPropPciDevice = 0x1019000;   // unsigned long
inline constexpr uint32_t kPropPciFunction = 0x101A000; // unsigned long

// PCI host cards only.
inline constexpr uint32_t kPropBusType = 0x1003000;       // unsigned long: 0
inline constexpr uint32_t kPropLocationText = 0x100A000;  // string: empty
inline constexpr uint32_t kPropSlotNumber = 0x100B000;    // long: -1
inline constexpr uint32_t kPropChassisNumber = 0x1048000; // long: -1
inline constexpr uint32_t kPropLinkWidth = 0x1030000;     // long: -1
inline constexpr uint32_t kPropLinkSpeed = 0x1031000;     // long: -1
inline constexpr uint32_t kPropMaxLinkWidth = 0x1078000;  // long: -1
inline constexpr uint32_t kPropMaxLinkSpeed = 0x1079000;  // long: -1
inline constexpr uint32_t kPropBridgeFlags = 0x107A000;   // unsigned long: 0

// Switchbox.
inline constexpr uint32_t kPropSwitchboxTextA = 0x1D001000; // string
inline constexpr uint32_t kPropSwitchboxTextB = 0x1D003000; // string
inline constexpr uint32_t kPropChassisText = 0x1D009000;    // string; follows the chassis

// PCIe-KX16 host card (besides kPropCardText).
inline constexpr uint32_t kPropFirmwareVersion = 0x102F000;    // string: "26.3.0f238"
inline constexpr uint32_t kPropCardDetailText = 0x1074000;     // string
inline constexpr uint32_t kPropFirmwareUpdateKind = 0x1086000; // unsigned long: 1
inline constexpr uint32_t kPropFirmwareUpdatable = 0x104A000;  // bool: true

#endif
