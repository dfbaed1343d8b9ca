// The PCI bridge library: qvpcibrd.dll on Windows, libqvpcibrd.so elsewhere.
//
// It answers questions about the PCI bridges of the host: which bridge sits at a slot path, its
// bus address, its parent and children. Every function answers a signed status (negative is a
// failure) and, after QvPciBrd_OpenSession, takes an open session first.
//
// Lists follow one size-query protocol: called with a null buffer, a function sets count to the
// number of entries and answers kPciBrdErrBufferTooSmall (0 when there is nothing to list);
// called with a buffer of count entries it writes them all and sets count to their number, or
// answers kPciBrdErrBufferTooSmall with the needed count and writes nothing. Lookups that find
// nothing answer kPciBrdErrNotFound and leave their output as it was.
#pragma once

#include "qvdrivers/driver_api.h"

#include <cstdint>

namespace qvpcibrd_api {

// A null pointer, a value out of range or a slot path text that does not parse.
inline constexpr int32_t kPciBrdErrInvalidParam = -313001;
inline constexpr int32_t kPciBrdErrBufferTooSmall = -313002;
inline constexpr int32_t kPciBrdErrNotFound = -313003;
// A session that was never opened or has been closed.
inline constexpr int32_t kPciBrdErrInvalidSession = -313004;
// A bridge handle the library does not know (kInvalidBridgeHandle among them).
inline constexpr int32_t kPciBrdErrInvalidBridge = -313005;
// QvPciBrd_CloseBridge of a bridge that is not open.
inline constexpr int32_t kPciBrdErrBridgeNotOpen = -313006;
// The library failed inside (for instance out of memory).
inline constexpr int32_t kPciBrdErrInternal = -313007;

// Never a bridge.
inline constexpr uint32_t kInvalidBridgeHandle = 0xFFFFFFFF;

} // namespace qvpcibrd_api

extern "C" {

// Options must be 0.
QVDRIVER_API int32_t QvPciBrd_OpenSession(uint32_t options, uint32_t* session);
QVDRIVER_API int32_t QvPciBrd_CloseSession(uint32_t session);

// The bridges whose four identifiers (vendor, device, subsystem vendor, subsystem) all match.
QVDRIVER_API int32_t QvPciBrd_FindBridgesByPciIds(uint32_t session, uint32_t vendor,
                                                  uint32_t device, uint32_t subsystemVendor,
                                                  uint32_t subsystem, uint32_t* bridges,
                                                  uint32_t* count);

// The bridge at a bus address.
QVDRIVER_API int32_t QvPciBrd_FindBridgeByAddress(uint32_t session, uint8_t bus, uint8_t device,
                                                  uint8_t function, uint32_t* bridge);

// The bridge at a slot path, a NUL-terminated text such as MR00:1C,00 (hexadecimal digits in
// either case).
QVDRIVER_API int32_t QvPciBrd_FindBridgeBySlotPath(uint32_t session, const char* slotPath,
                                                   uint32_t* bridge);

// The bridge whose secondary bus is bus.
QVDRIVER_API int32_t QvPciBrd_FindParentBridgeForBus(uint32_t session, uint8_t bus,
                                                     uint32_t* bridge);

// The bridge one hop up the slot path; kPciBrdErrNotFound for a bridge next to its root.
QVDRIVER_API int32_t QvPciBrd_GetBridgeParent(uint32_t session, uint32_t bridge, uint32_t* parent);

// The bridges one hop below a bridge (size-query protocol).
QVDRIVER_API int32_t QvPciBrd_GetBridgeChildren(uint32_t session, uint32_t bridge,
                                                uint32_t* bridges, uint32_t* count);

// The bridges whose own address lies on bus (size-query protocol).
QVDRIVER_API int32_t QvPciBrd_GetBusChildren(uint32_t session, uint8_t bus, uint32_t* bridges,
                                             uint32_t* count);

// The root numbers of all slot paths, ascending, one byte each (size-query protocol).
QVDRIVER_API int32_t QvPciBrd_GetRootBuses(uint32_t session, uint8_t* buses, uint32_t* count);

QVDRIVER_API int32_t QvPciBrd_GetBridgeAddress(uint32_t session, uint32_t bridge, uint8_t* bus,
                                               uint8_t* device, uint8_t* function);

// The bridge's slot path as text, uppercase (MR00:1C,00). With text null: size becomes the
// text's length plus its NUL and the answer is kPciBrdErrBufferTooSmall; with a buffer of size
// bytes the text is written NUL-terminated, or kPciBrdErrBufferTooSmall gives the needed size.
QVDRIVER_API int32_t QvPciBrd_GetBridgeSlotPath(uint32_t session, uint32_t bridge, char* text,
                                                uint32_t* size);

QVDRIVER_API int32_t QvPciBrd_GetBridgeIds(uint32_t session, uint32_t bridge, uint32_t* vendor,
                                           uint32_t* device, uint32_t* subsystemVendor,
                                           uint32_t* subsystem);

// Numeric bridge attributes; reading one that was never set answers kPciBrdErrNotFound.
QVDRIVER_API int32_t QvPciBrd_SetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                              uint32_t value);
QVDRIVER_API int32_t QvPciBrd_GetAttributeU32(uint32_t session, uint32_t bridge, uint32_t attribute,
                                              uint32_t* value);

// Opens are counted per bridge; each close must pair with an open.
QVDRIVER_API int32_t QvPciBrd_OpenBridge(uint32_t session, uint32_t bridge);
QVDRIVER_API int32_t QvPciBrd_CloseBridge(uint32_t session, uint32_t bridge);

// Writes the bridge's EEPROM; the words, values and data are passed through to the bridge.
QVDRIVER_API int32_t QvPciBrd_EepromUpdate(uint32_t session, uint32_t bridge, uint16_t wordA,
                                           uint16_t wordB, uint32_t valueA, uint32_t valueB,
                                           uint32_t valueC, void* data);

} // extern "C"
