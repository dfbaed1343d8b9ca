#include "default_topology.h"

namespace qvsim {

// Every host card and bridge has a device and a function number of its own, none of them 0 and
// each unlike the bus number, and the PCIe-KX16's cabled-PCIe identifier is not 1: a caller that
// swaps the numbers, or takes the card's index for its identifier, reaches nothing.
//
// Link-manager attributes by id: 0x2006C00 host text, 0x1006800/0x1006900/0x1006A00 PCI bus,
// device and function, 0x1006B00 extra number, 0x1006600 entry count, entry i: 0x2006700+i slot
// path, 0x2006800+i text, 0x1006E00+i and 0x1006F00+i numbers; switchbox 0x2006500 and 0x2006600
// texts (its chassis text 0x2006D00 comes from its chassis). Card attributes: 0x10000200 and
// 0x10000300 texts, 0x10000400 firmware version.
const char* const kDefaultTopology = R"json({
  "comment": "The simulated KYL system used when QVKYL_SIM_TOPOLOGY names no file.",
  "chassis": [
    {"number": 1, "text": "Chassis 1: QV PXIe-C18, 18 slots, system controller in slot 1",
     "slots": 18, "triggerBridges": 3}
  ],
  "devices": [
    {
      "comment": "PCIe-KX16 host card; the cabled-PCIe driver serves it at 03:0B.2",
      "kind": 10,
      "name": "KX16-0",
      "attributes": {
        "0x2006C00": "QV PCIe-KX16",
        "0x1006800": 3, "0x1006900": 11, "0x1006A00": 2,
        "0x1006B00": 16,
        "0x1006600": 1,
        "0x2006700": "MR00:01,00", "0x2006800": "Port 0: x16 link to Switchbox-0",
        "0x1006E00": 16, "0x1006F00": 3
      }
    },
    {
      "comment": "plain host card: no cabled-PCIe card at 05:0D.3",
      "kind": 11,
      "name": "HostCard-1",
      "attributes": {
        "0x2006C00": "QV PCIe-HC8",
        "0x1006800": 5, "0x1006900": 13, "0x1006A00": 3,
        "0x1006600": 1,
        "0x2006700": "MR00:02,00", "0x2006800": "Port 0: x8 link, not connected"
      }
    },
    {
      "comment": "switchbox at the far end of KX16-0's link, in slot 2 of chassis 1",
      "kind": 12,
      "name": "Switchbox-0",
      "chassis": 1,
      "slot": 2,
      "attributes": {
        "0x2006C00": "QV PXIe-SB16",
        "0x1006800": 6, "0x1006900": 17, "0x1006A00": 5,
        "0x2006500": "Upstream: x16 Gen3 from KX16-0",
        "0x2006600": "Downstream: 8 ports, x4 Gen3",
        "0x1006600": 1,
        "0x2006700": "MR00:01,00,00", "0x2006800": "Upstream port"
      }
    },
    {
      "comment": "system controller end of a link; its slot path names the bridge at 1C:0A.7",
      "kind": 1,
      "name": "SystemController-0",
      "chassis": 1,
      "slot": 1,
      "attributes": {
        "0x1006600": 1,
        "0x2006700": "MR00:1C,00", "0x2006800": "Integrated link"
      }
    }
  ],
  "bridges": [
    {"slotPath": "MR00:01", "bus": 0, "device": 1, "function": 6, "secondaryBus": 1,
     "ids": [20822, 257, 20822, 0]},
    {"slotPath": "MR00:01,00", "bus": 1, "device": 8, "function": 2, "secondaryBus": 3,
     "ids": [20822, 513, 20822, 1]},
    {"slotPath": "MR00:01,00,00", "bus": 3, "device": 9, "function": 1, "secondaryBus": 6,
     "ids": [20822, 513, 20822, 2]},
    {"slotPath": "MR00:02", "bus": 0, "device": 2, "function": 5, "secondaryBus": 5,
     "ids": [20822, 258, 20822, 0]},
    {"slotPath": "MR00:1C", "bus": 0, "device": 28, "function": 4, "secondaryBus": 28,
     "ids": [20822, 259, 20822, 0]},
    {"slotPath": "MR00:1C,00", "bus": 28, "device": 10, "function": 7, "secondaryBus": 29,
     "ids": [20822, 514, 20822, 3]}
  ],
  "cabledPcieCards": [
    {
      "id": 42,
      "bus": 3, "device": 11, "function": 2,
      "attributes": {
        "0x10000200": "QV PCIe-KX16 S/N 01A2B3C4",
        "0x10000300": "Link: x16 Gen3, 1 switchbox",
        "0x10000400": "26.3.0f238"
      },
      "firmware": {"loadDelayMs": 2}
    }
  ]
})json";

} // namespace qvsim
