// The chassis query library as the item classes call it: one operation per entry point, with the
// entry point's parameters. Every operation that can fail takes the caller's status record last,
// which the library may set and whose text it grows only through the record's reallocate
// callback; results come back directly. Sessions, items and item containers are pointer-sized
// handles, 0 being none.
#pragma once

#include "status/status.h"

#include <cstdint>

namespace qvqpxi {

class QPXILibrary {
public:
    virtual ~QPXILibrary() = default;

    virtual uintptr_t openPXISession(uint32_t options, qverr::Status* status) noexcept = 0;
    virtual uintptr_t openChassisByNumber(uintptr_t session, uint32_t number,
                                          qverr::Status* status) noexcept = 0;
    virtual uintptr_t openSlotByNumber(uintptr_t chassis, uint32_t number,
                                       qverr::Status* status) noexcept = 0;
    virtual uintptr_t openDeviceByAddr(uintptr_t session, uint64_t address,
                                       qverr::Status* status) noexcept = 0;
    virtual uintptr_t openContainingItem(uintptr_t item, uint32_t kind,
                                         qverr::Status* status) noexcept = 0;
    virtual uint32_t getU32Attribute(uintptr_t item, uint32_t attribute,
                                     qverr::Status* status) noexcept = 0;
    // The address of a NUL-terminated text that the item's handle owns.
    virtual uintptr_t getStringAttribute(uintptr_t item, uint32_t attribute,
                                         qverr::Status* status) noexcept = 0;
    virtual uintptr_t getItemContainer(uintptr_t item, uint32_t kind,
                                       qverr::Status* status) noexcept = 0;
    virtual uintptr_t duplicateItemContainer(uintptr_t container,
                                             qverr::Status* status) noexcept = 0;
    virtual uint64_t ItemIterator_begin(uintptr_t container, qverr::Status* status) noexcept = 0;
    virtual uintptr_t ItemIterator_nextItem(uintptr_t container, uint64_t* iterator,
                                            qverr::Status* status) noexcept = 0;
    virtual uint64_t ItemIterator_end(uintptr_t container, qverr::Status* status) noexcept = 0;
    virtual void destroyItemContainer(uintptr_t container) noexcept = 0;
    virtual uintptr_t duplicate(uintptr_t item, qverr::Status* status) noexcept = 0;
    virtual void close(uintptr_t item) noexcept = 0;
    // Flags: 1 the session was invalidated, 4 the wait was cancelled.
    virtual uint32_t waitForSessionInvalidation(uintptr_t session, uint32_t timeout,
                                                qverr::Status* status) noexcept = 0;
    // Makes a pending wait on the session return with flag 4; may come from another thread.
    virtual void cancelWaitForInvalidation(uintptr_t session) noexcept = 0;
};

} // namespace qvqpxi
