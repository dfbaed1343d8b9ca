// A lock that many threads may hold shared at once, or one thread alone: a slim reader/writer
// lock on Windows, a read-write lock that lets a waiting writer go first elsewhere (so that a
// steady stream of readers never keeps it waiting). It meets the standard SharedLockable
// requirements, so std::shared_lock and std::unique_lock hold it for a scope. It is not
// recursive: a thread that holds it, in either way, must not take it again.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

class tSharedLock {
public:
    tSharedLock() noexcept;
    ~tSharedLock();
    tSharedLock(const tSharedLock&) = delete;
    tSharedLock& operator=(const tSharedLock&) = delete;

    void lock() noexcept;
    void unlock() noexcept;
    bool try_lock() noexcept;

    void lock_shared() noexcept;
    void unlock_shared() noexcept;
    bool try_lock_shared() noexcept;

private:
    // Room for the platform's lock object, which lives inside this one (no allocation).
    alignas(void*) unsigned char m_storage[64];
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
