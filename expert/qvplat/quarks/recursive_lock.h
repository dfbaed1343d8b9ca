// A recursive lock: a critical section on Windows, a recursive mutex elsewhere. It meets the
// standard Lockable requirements, so std::lock_guard and std::unique_lock hold it for a scope.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

class tRecursiveLock {
public:
    tRecursiveLock() noexcept;
    ~tRecursiveLock();
    tRecursiveLock(const tRecursiveLock&) = delete;
    tRecursiveLock& operator=(const tRecursiveLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

private:
    // Room for the platform's lock object, which lives inside this one (no allocation).
    alignas(void*) unsigned char m_storage[64];
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
