#include "kyl_manager_wrapper_ex.h"

#include "deps/driver_library_binding.h"
#include "status/exception.h"

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0 {

cKylManagerWrapper_ex::cKylManagerWrapper_ex(const char* libraryName)
    : m_module(loadDriverLibrary(libraryName))
{
    bindEntryPoint(m_initialize, m_module, "kylManager_initialize");
    bindEntryPoint(m_finalize, m_module, "kylManager_finalize");
    bindEntryPoint(m_waitForNotification, m_module, "kylManager_waitForNotification");
    bindEntryPoint(m_getDeviceHandle, m_module, "kylManager_getDeviceHandle");
    bindEntryPoint(m_getDeviceAttributeI32, m_module, "kylManager_getDeviceAttributeI32");
    bindEntryPoint(m_getDeviceAttributeUTF8, m_module, "kylManager_getDeviceAttributeUTF8");
    if (anyUnbound(m_initialize, m_finalize, m_waitForNotification, m_getDeviceHandle,
                   m_getDeviceAttributeI32, m_getDeviceAttributeUTF8))
        QVERR_THROW(kKylManErrSoftwareFault);
}

cKylManagerWrapper_ex::~cKylManagerWrapper_ex()
{
    cKylManagerWrapper_ex::finalize();
}

cDriverSession::tCall cKylManagerWrapper_ex::currentSession() const
{
    cDriverSession::tCall session = m_session.call();
    if (session.value() == 0) QVERR_THROW(kKylManErrSoftwareFault);
    return session;
}

int32_t cKylManagerWrapper_ex::initialize(uint32_t options)
{
    cDriverSession::tChange change = m_session.change();
    if (change.value() != 0) QVERR_THROW(kKylManErrSoftwareFault);

    // The session is kept only when the link manager issued it: a failed call leaves none behind.
    uint32_t session = 0;
    const int32_t l_MacroStatus = m_initialize(options, &session);
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    change.set(session);
    if (l_MacroStatus == 0)
        m_initialized = true;
    else if (l_MacroStatus == kKylManWarnUnavailable)
        m_initialized = false;
    return l_MacroStatus;
}

int32_t cKylManagerWrapper_ex::initialize()
{
    return initialize(0);
}

void cKylManagerWrapper_ex::finalize() noexcept
{
    // Once the calls under way have ended; a call on another thread from here on finds no
    // session.
    cDriverSession::tChange change = m_session.change();
    const uint32_t session = change.take();
    if (session == 0) return;
    // Whatever the link manager answers, the session is gone for the wrapper.
    static_cast<void>(m_finalize(session));
}

bool cKylManagerWrapper_ex::isInitialized() const noexcept
{
    return m_initialized;
}

int32_t cKylManagerWrapper_ex::waitForNotification(uintptr_t value)
{
    const cDriverSession::tCall session = currentSession();
    const int32_t l_MacroStatus = m_waitForNotification(session.value(), value);
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    return l_MacroStatus;
}

void cKylManagerWrapper_ex::getDeviceHandle(uintptr_t a, uintptr_t b, uintptr_t c, uint32_t& handle)
{
    const cDriverSession::tCall session = currentSession();
    uint32_t found = kKylInvalidDeviceHandle;
    const int32_t l_MacroStatus = m_getDeviceHandle(session.value(), a, b, c, &found);
    if (l_MacroStatus == kKylManErrInvalidParam) {
        handle = kKylInvalidDeviceHandle;
        return;
    }
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    handle = found;
}

void cKylManagerWrapper_ex::getDeviceAttributeI32(uint32_t handle, uint32_t attribute,
                                                  int32_t& value)
{
    const cDriverSession::tCall session = currentSession();
    value = kUnavailableNumber;
    int32_t read = kUnavailableNumber;
    const int32_t l_MacroStatus =
        m_getDeviceAttributeI32(session.value(), handle, attribute, &read);
    if (l_MacroStatus == kKylManErrAttributeUnavailable) return;
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    value = read;
}

void cKylManagerWrapper_ex::getDeviceAttributeUTF8(uint32_t handle, uint32_t attribute,
                                                   std::string& text)
{
    const cDriverSession::tCall session = currentSession();
    char buffer[kKylTextBufferSize] = {};
    const int32_t l_MacroStatus =
        m_getDeviceAttributeUTF8(session.value(), handle, attribute, buffer);
    if (l_MacroStatus == kKylManErrAttributeUnavailable) {
        // Made apart and moved in: g++ 12 at -O3 warns falsely (-Wrestrict) on copying a text
        // into a caller's string in place.
        text = std::string(kUnavailableText);
        return;
    }
    if (l_MacroStatus < 0) QVERR_THROW(l_MacroStatus);
    // The library is given no size: a text it left without its NUL ends with the buffer.
    text.assign(buffer, strnlen(buffer, sizeof(buffer)));
}

} // namespace nQvKylConfixExpert_15_0::nQvKylManagerWrapper_15_0
