// The link manager as the devices see it: the session, and the attributes of one device.
#pragma once

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

// Every operation except initialize, finalize and isInitialized needs an open session and throws
// a qverr::Exception with kKylManErrSoftwareFault without one. A failure of the link manager is
// thrown as a qverr::Exception carrying its status.
class iKylManagerWrapper_ex {
public:
    virtual ~iKylManagerWrapper_ex() = default;

    // Opens the session. Answers 0 (the link manager is usable), kKylManWarnUnavailable (present
    // but unusable: the session is open all the same) or another warning. Throws
    // kKylManErrSoftwareFault when a session is already open.
    virtual int32_t initialize(uint32_t options) = 0;
    // initialize(0), the form the expert uses.
    virtual int32_t initialize() = 0;
    // Closes the session, ignoring what the link manager answers; without a session nothing
    // happens.
    virtual void finalize() noexcept = 0;
    // Whether the last initialize found the link manager usable.
    virtual bool isInitialized() const noexcept = 0;

    // Answers the link manager's non-negative status; the value is handed through.
    virtual int32_t waitForNotification(uintptr_t value) = 0;
    // The handle of a device; kKylInvalidDeviceHandle when the link manager knows no such device.
    // The three values are handed through.
    virtual void getDeviceHandle(uintptr_t a, uintptr_t b, uintptr_t c, uint32_t& handle) = 0;
    // An integer attribute; -1 when the device lacks it.
    virtual void getDeviceAttributeI32(uint32_t handle, uint32_t attribute, int32_t& value) = 0;
    // A text attribute (at most kKylTextBufferSize bytes); "_" when the device lacks it.
    virtual void getDeviceAttributeUTF8(uint32_t handle, uint32_t attribute, std::string& text) = 0;

protected:
    iKylManagerWrapper_ex() = default;
    iKylManagerWrapper_ex(const iKylManagerWrapper_ex&) = default;
    iKylManagerWrapper_ex& operator=(const iKylManagerWrapper_ex&) = default;
};

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0
