#include "qvplat/quarks/auto_reset_event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// The event's state: the flag is set by a signal and cleared by the one waiter it releases.
struct tEventState {
    std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
};

tEventState& stateOf(void* handle) noexcept
{
    return *static_cast<tEventState*>(handle);
}

} // namespace

tAutoResetEvent::tAutoResetEvent() noexcept : m_handle(new (std::nothrow) tEventState) {}

tAutoResetEvent::~tAutoResetEvent()
{
    delete static_cast<tEventState*>(m_handle);
}

void tAutoResetEvent::signal() noexcept
{
    if (m_handle == nullptr) return;
    tEventState& state = stateOf(m_handle);
    // Notifying while the mutex is held: the woken waiter cannot return, and its owner cannot
    // destroy the event, before this call has stopped touching it.
    std::lock_guard<std::mutex> hold(state.mutex);
    state.signalled = true;
    state.changed.notify_one();
}

tAutoResetEvent::tWaitResult tAutoResetEvent::wait(uint32_t timeoutMs) noexcept
{
    if (m_handle == nullptr) return tWaitResult::failed;
    tEventState& state = stateOf(m_handle);
    std::unique_lock<std::mutex> hold(state.mutex);
    const auto isSignalled = [&state] { return state.signalled; };
    if (timeoutMs == kInfinite) {
        state.changed.wait(hold, isSignalled);
    } else {
        // The steady clock is monotonic: changing the wall clock neither shortens nor stretches
        // the wait.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!state.changed.wait_until(hold, deadline, isSignalled)) return tWaitResult::timedOut;
    }
    state.signalled = false;
    return tWaitResult::signalled;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
