// The chassis query library: qvqpxi.dll on Windows, libqvqpxi.so elsewhere.
//
// It describes the PXI chassis of the system (their slots, the devices in the slots and the
// trigger bridges) and tells when that description goes stale: a chassis change invalidates
// every session. Sessions, items and containers are pointer-sized handles, 0 being none; each
// handle is released with qvqpxi_close (containers with qvqpxi_destroyItemContainer).
//
// Every function that can fail takes the caller's status record last and answers its result
// directly. A failure sets a negative code in the record (unless it already holds an error) and
// replaces its text with a JSON object saying where and why; the text buffer is grown only
// through the record's reallocate callback. Failing functions answer 0.
#pragma once

#include "qvdrivers/driver_api.h"
#include "status/status.h"

#include <cstdint>

namespace qvqpxi_api {

// A handle the library never issued, one already closed, or one of the wrong kind.
inline constexpr int32_t kQpxiErrInvalidHandle = -375001;
// A kind, container kind or address the function does not take.
inline constexpr int32_t kQpxiErrInvalidParam = -375002;
// No chassis, slot or device with that number or address.
inline constexpr int32_t kQpxiErrNotFound = -375003;
// The item has no such attribute.
inline constexpr int32_t kQpxiErrAttributeUnavailable = -375004;
// qvqpxi_ItemIterator_nextItem past the end of its container.
inline constexpr int32_t kQpxiErrIteratorEnd = -375005;
// The library failed inside (for instance out of memory).
inline constexpr int32_t kQpxiErrInternal = -375006;

// Flags answered by qvqpxi_waitForSessionInvalidation.
inline constexpr uint32_t kQpxiFlagInvalidated = 1;
inline constexpr uint32_t kQpxiFlagCancelled = 4;
// Timeout of a wait without limit.
inline constexpr uint32_t kQpxiWaitForever = 0xFFFFFFFF;

// Kinds for qvqpxi_openContainingItem.
inline constexpr uint32_t kQpxiContainingChassis = 1;
inline constexpr uint32_t kQpxiContainingSlot = 2;

// Kinds for qvqpxi_getItemContainer.
inline constexpr uint32_t kQpxiContainerChassis = 0;             // of a session
inline constexpr uint32_t kQpxiContainerSlots = 0x1000;          // of a chassis
inline constexpr uint32_t kQpxiContainerTriggerBridges = 0x1001; // of a chassis
inline constexpr uint32_t kQpxiContainerDevices = 0x2000;        // of a slot

// Attributes. Numbers through qvqpxi_getU32Attribute, texts through qvqpxi_getStringAttribute.
inline constexpr uint32_t kQpxiAttrItemKind = 0x0001;     // number: one of kQpxiKind...
inline constexpr uint32_t kQpxiAttrNumber = 0x0002;       // number of a chassis, slot or bridge
inline constexpr uint32_t kQpxiAttrText = 0x0003;         // text describing the item
inline constexpr uint32_t kQpxiAttrSlotCount = 0x0004;    // chassis
inline constexpr uint32_t kQpxiAttrChassisCount = 0x0005; // session
inline constexpr uint32_t kQpxiAttrPciBus = 0x3000;       // device
inline constexpr uint32_t kQpxiAttrPciDevice = 0x3001;    // device
inline constexpr uint32_t kQpxiAttrPciFunction = 0x3002;  // device

// Values of kQpxiAttrItemKind.
inline constexpr uint32_t kQpxiKindChassis = 1;
inline constexpr uint32_t kQpxiKindSlot = 2;
inline constexpr uint32_t kQpxiKindDevice = 3;
inline constexpr uint32_t kQpxiKindTriggerBridge = 4;
inline constexpr uint32_t kQpxiKindSession = 5;

// A device address for qvqpxi_openDeviceByAddr: bus, device and function of the device's PCI
// location in bits 23-16, 15-8 and 7-0; the higher bits are 0.
constexpr uint64_t qpxiDeviceAddress(uint8_t bus, uint8_t device, uint8_t function)
{
    return (uint64_t{bus} << 16) | (uint64_t{device} << 8) | function;
}

} // namespace qvqpxi_api

extern "C" {

// Options must be 0.
QVDRIVER_API uintptr_t qvqpxi_openPXISession(uint32_t options, qverr::Status* status);
QVDRIVER_API uintptr_t qvqpxi_openChassisByNumber(uintptr_t session, uint32_t number,
                                                  qverr::Status* status);
QVDRIVER_API uintptr_t qvqpxi_openSlotByNumber(uintptr_t chassis, uint32_t number,
                                               qverr::Status* status);
QVDRIVER_API uintptr_t qvqpxi_openDeviceByAddr(uintptr_t session, uint64_t address,
                                               qverr::Status* status);

// The chassis (kind 1) or slot (kind 2) that holds an item.
QVDRIVER_API uintptr_t qvqpxi_openContainingItem(uintptr_t item, uint32_t kind,
                                                 qverr::Status* status);

QVDRIVER_API uint32_t qvqpxi_getU32Attribute(uintptr_t item, uint32_t attribute,
                                             qverr::Status* status);

// The address of a NUL-terminated text owned by the item's handle, valid until the next call of
// this function on that handle or until the handle is closed.
QVDRIVER_API uintptr_t qvqpxi_getStringAttribute(uintptr_t item, uint32_t attribute,
                                                 qverr::Status* status);

// A snapshot of the items of one kind that an item holds (kQpxiContainer...).
QVDRIVER_API uintptr_t qvqpxi_getItemContainer(uintptr_t item, uint32_t kind,
                                               qverr::Status* status);
QVDRIVER_API uintptr_t qvqpxi_duplicateItemContainer(uintptr_t container, qverr::Status* status);

// Iteration: begin and end are positions; nextItem opens the item at the position and advances
// it. Iteration ends when the position equals end.
QVDRIVER_API uint64_t qvqpxi_ItemIterator_begin(uintptr_t container, qverr::Status* status);
QVDRIVER_API uintptr_t qvqpxi_ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                                    qverr::Status* status);
QVDRIVER_API uint64_t qvqpxi_ItemIterator_end(uintptr_t container, qverr::Status* status);

QVDRIVER_API void qvqpxi_destroyItemContainer(uintptr_t container);

// A second handle to the same item (for a session: to the same session).
QVDRIVER_API uintptr_t qvqpxi_duplicate(uintptr_t item, qverr::Status* status);
QVDRIVER_API void qvqpxi_close(uintptr_t item);

// Blocks until the session is invalidated (flag 1) or its wait is cancelled (flag 4), or for at
// most timeout milliseconds (kQpxiWaitForever: no limit; 0: only looks). Both flags stay set once
// raised, so a later wait answers at once. Answers 0 when the time ran out.
QVDRIVER_API uint32_t qvqpxi_waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                                        qverr::Status* status);

// Makes a pending wait on the session, and every later one, answer with flag 4. May be called
// from any thread.
QVDRIVER_API void qvqpxi_cancelWaitForInvalidation(uintptr_t session);

} // extern "C"
