// The KYL link manager library: qvkylmgr.dll on Windows, libqvkylmgr.so elsewhere.
//
// The link manager lists the devices of the KYL link and reports their integer and text
// attributes. Every function answers a signed status: negative is a failure, zero success,
// positive a warning that counts as success. Sessions and device handles are values the library
// issues; callers only hand them back.
#pragma once

#include "qvdrivers/driver_api.h"

#include <cstdint>

namespace qvkylmgr_api {

// The library is present but cannot be used; kylManager_initialize still issues a session.
inline constexpr int32_t kKylManWarnUnavailable = 388801;
// A null pointer, a value out of range, or (kylManager_getDeviceHandle, attribute reads) a device
// the library does not know.
inline constexpr int32_t kKylManErrInvalidParam = -388802;
// A session that was never issued or has been finalized.
inline constexpr int32_t kKylManErrInvalidSession = -388803;
// The device has no such attribute, or not of the type asked for.
inline constexpr int32_t kKylManErrAttributeUnavailable = -388804;
// The array handed to kylManager_getDeviceHandles cannot hold every device; the count then says
// how many entries it needs.
inline constexpr int32_t kKylManErrBufferTooSmall = -388805;
// The library failed inside (for instance out of memory).
inline constexpr int32_t kKylManErrInternal = -388806;

// Never a device: what kylManager_getDeviceHandle leaves in place when it finds nothing.
inline constexpr uint32_t kKylInvalidDeviceHandle = 0x00FF1F08;

// Size of the buffer a text attribute is written into, its NUL included.
inline constexpr uint32_t kKylTextBufferSize = 256;

} // namespace qvkylmgr_api

extern "C" {

// Opens a session; options must be 0. Answers 0, or kKylManWarnUnavailable when the link
// hardware is not there (a session is issued all the same).
QVDRIVER_API int32_t kylManager_initialize(uint32_t options, uint32_t* session);

// Closes a session.
QVDRIVER_API int32_t kylManager_finalize(uint32_t session);

// Answers 0 at once: the library has no notifications to wait for. The value is not read.
QVDRIVER_API int32_t kylManager_waitForNotification(uint32_t session, uintptr_t value);

// The handle of the device at the zero-based position index of the device list; the two other
// values are not read. A position past the list answers kKylManErrInvalidParam and leaves handle
// as it was (the caller presets kKylInvalidDeviceHandle).
QVDRIVER_API int32_t kylManager_getDeviceHandle(uint32_t session, uintptr_t index,
                                                uintptr_t unused1, uintptr_t unused2,
                                                uint32_t* handle);

// With handles null: count becomes the number of devices, answer 0. Otherwise count (in) is the
// number of entries handles holds; the library writes every device handle and sets count to
// their number, or answers kKylManErrBufferTooSmall with the needed count and writes nothing.
QVDRIVER_API int32_t kylManager_getDeviceHandles(uint32_t session, uint32_t* handles,
                                                 uint64_t* count);

// An integer attribute. When the device has none: value -1, kKylManErrAttributeUnavailable.
QVDRIVER_API int32_t kylManager_getDeviceAttributeI32(uint32_t session, uint32_t device,
                                                      uint32_t attribute, int32_t* value);

// A text attribute, written NUL-terminated into text, a buffer of kKylTextBufferSize bytes (a
// longer text is cut at a character boundary). When the device has none: text "_",
// kKylManErrAttributeUnavailable.
QVDRIVER_API int32_t kylManager_getDeviceAttributeUTF8(uint32_t session, uint32_t device,
                                                       uint32_t attribute, char* text);

} // extern "C"
