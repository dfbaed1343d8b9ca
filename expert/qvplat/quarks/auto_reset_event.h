// An auto-reset event: a signal wakes one waiter (or the next one to wait) and resets itself.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

class tAutoResetEvent {
public:
    static constexpr uint32_t kInfinite = 0xFFFFFFFF;
    enum class tWaitResult { signalled, timedOut, failed };

    // Creates the event, not signalled; valid() tells whether the system could make it.
    tAutoResetEvent() noexcept;
    ~tAutoResetEvent();
    tAutoResetEvent(const tAutoResetEvent&) = delete;
    tAutoResetEvent& operator=(const tAutoResetEvent&) = delete;

    bool valid() const noexcept { return m_handle != nullptr; }
    void signal() noexcept;
    // Waits at most timeoutMs milliseconds (kInfinite: no limit).
    tWaitResult wait(uint32_t timeoutMs) noexcept;

private:
    void* m_handle;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
