/*
 * Wraps a Win32 auto-reset event: a successful wait takes the signal back, so one signal lets one
 * waiter through, and signals sent while the event is already set do not add up. If the event
 * could not be created, signal does nothing and wait answers failed at once.
 */
#include "qvplat/quarks/auto_reset_event.h"

#include <windows.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

tAutoResetEvent::tAutoResetEvent() noexcept
    : m_handle(CreateEventA(nullptr, FALSE /* auto-reset */, FALSE /* not signalled */, nullptr))
{
}

tAutoResetEvent::~tAutoResetEvent()
{
    if (m_handle != nullptr) CloseHandle(m_handle);
}

void tAutoResetEvent::signal() noexcept
{
    if (m_handle != nullptr) SetEvent(m_handle);
}

tAutoResetEvent::tWaitResult tAutoResetEvent::wait(uint32_t timeoutMs) noexcept
{
    static_assert(kInfinite == INFINITE);
    if (m_handle == nullptr) return tWaitResult::failed;
    switch (WaitForSingleObject(m_handle, timeoutMs)) {
    case WAIT_OBJECT_0:
        return tWaitResult::signalled;
    case WAIT_TIMEOUT:
        return tWaitResult::timedOut;
    default:
        return tWaitResult::failed;
    }
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
