// The cabled-PCIe driver: qvcpcie.dll on Windows, libqvcpcie.so elsewhere.
//
// It serves the PCIe-KX16 host cards: their identifiers, text and numeric attributes, and the
// loading and applying of firmware images. Every function answers a signed status (negative is a
// failure) and, after CabledPcie_OpenSession, takes an open session first. Devices are named by
// 16-bit identifiers; every function that works on a device needs it open in that session.
#pragma once

#include "qvdrivers/driver_api.h"

#include <cstdint>

namespace qvcpcie_api {

// A null pointer, a value out of range or a text without its NUL inside the given byte count.
inline constexpr int32_t kCabledPcieErrInvalidParam = -388831;
inline constexpr int32_t kCabledPcieErrUnavailable = -388832;
// The driver failed inside (for instance out of memory).
inline constexpr int32_t kCabledPcieErrInternal = -388833;
// A session that was never opened or has been closed.
inline constexpr int32_t kCabledPcieErrInvalidSession = -388834;
// The device is not open in this session.
inline constexpr int32_t kCabledPcieErrDeviceNotOpen = -388835;
// Loading a firmware image failed (what a failing load answers unless told otherwise).
inline constexpr int32_t kCabledPcieErrFirmwareLoad = -388836;
// CabledPcie_ApplyFirmware with no image loaded since the last apply.
inline constexpr int32_t kCabledPcieErrNothingStaged = -388837;
inline constexpr int32_t kCabledPcieErrBufferTooSmall = -388838;
// The driver serves no card at that PCI location or with that identifier.
inline constexpr int32_t kCabledPcieErrNoDevice = -388839;
// The device has no such attribute.
inline constexpr int32_t kCabledPcieErrAttributeUnavailable = -388840;

} // namespace qvcpcie_api

extern "C" {

// Issues a non-zero session.
QVDRIVER_API int32_t CabledPcie_OpenSession(uint32_t* session);
QVDRIVER_API int32_t CabledPcie_CloseSession(uint32_t session);

// The identifiers of all cards. With ids null: count becomes their number and the answer is
// kCabledPcieErrBufferTooSmall (0 when there are none); with a buffer of count entries they are
// written and count set, or kCabledPcieErrBufferTooSmall gives the needed count.
QVDRIVER_API int32_t CabledPcie_GetDevices(uint32_t session, uint16_t* ids, uint32_t* count);

// Opens the card at a PCI location and writes its identifier; kCabledPcieErrNoDevice when the
// driver serves no card there. Opens are counted: each pairs with one CabledPcie_CloseDevice.
QVDRIVER_API int32_t CabledPcie_OpenDeviceByPciLocation(uint32_t session, uint8_t bus,
                                                        uint8_t device, uint8_t function,
                                                        uint16_t* id);
QVDRIVER_API int32_t CabledPcie_OpenDeviceByDeviceIdentifier(uint32_t session, uint16_t id);
QVDRIVER_API int32_t CabledPcie_CloseDevice(uint32_t session, uint16_t id);

// Stages one firmware image (its bytes are copied). Takes as long as the card's load time.
QVDRIVER_API int32_t CabledPcie_LoadFirmwareImage(uint32_t session, uint16_t id, uint32_t target,
                                                  uint32_t version, const uint8_t* image,
                                                  uint64_t byteCount);

// Commits the images staged since the last apply.
QVDRIVER_API int32_t CabledPcie_ApplyFirmware(uint32_t session, uint8_t option, uint16_t id);

// A text attribute. With buffer null: size becomes the text's length plus its NUL and the answer
// is kCabledPcieErrBufferTooSmall; with a buffer of size bytes the text is written
// NUL-terminated, or kCabledPcieErrBufferTooSmall gives the needed size.
QVDRIVER_API int32_t CabledPcie_GetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute,
                                                 char* buffer, uint64_t* size);
QVDRIVER_API int32_t CabledPcie_GetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                                uint32_t* value);

// Sets a text attribute; byteCount counts the text's NUL, which must lie inside it.
QVDRIVER_API int32_t CabledPcie_SetAttributeUTF8(uint32_t session, uint16_t id, uint32_t attribute,
                                                 const char* text, uint64_t byteCount);
QVDRIVER_API int32_t CabledPcie_SetAttributeU32(uint32_t session, uint16_t id, uint32_t attribute,
                                                uint32_t value);

} // extern "C"
