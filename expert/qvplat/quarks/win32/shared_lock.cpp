/*
 * Keeps a Windows slim reader/writer lock inside the object's own bytes, for one exclusive holder
 * or several shared ones; it is not recursive, so a thread that locks again while holding it
 * exclusively deadlocks.
 */
#include "qvplat/quarks/shared_lock.h"

#include <windows.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

SRWLOCK* lockIn(unsigned char* storage) noexcept
{
    // The cast pointer formally still refers to the bytes; launder makes it refer to the SRWLOCK
    // the constructor placed there.
    return std::launder(reinterpret_cast<SRWLOCK*>(storage));
}

} // namespace

tSharedLock::tSharedLock() noexcept
{
    static_assert(sizeof(SRWLOCK) <= sizeof(m_storage), "the lock must fit");
    static_assert(alignof(SRWLOCK) <= alignof(void*), "the storage is aligned for it");
    InitializeSRWLock(new (m_storage) SRWLOCK);
}

// A slim reader/writer lock holds no resource of the system.
tSharedLock::~tSharedLock() = default;

void tSharedLock::lock() noexcept
{
    AcquireSRWLockExclusive(lockIn(m_storage));
}

void tSharedLock::unlock() noexcept
{
    ReleaseSRWLockExclusive(lockIn(m_storage));
}

bool tSharedLock::try_lock() noexcept
{
    return TryAcquireSRWLockExclusive(lockIn(m_storage)) != FALSE;
}

void tSharedLock::lock_shared() noexcept
{
    AcquireSRWLockShared(lockIn(m_storage));
}

// Ends a shared hold only; an exclusive one must end through unlock.
void tSharedLock::unlock_shared() noexcept
{
    ReleaseSRWLockShared(lockIn(m_storage));
}

bool tSharedLock::try_lock_shared() noexcept
{
    return TryAcquireSRWLockShared(lockIn(m_storage)) != FALSE;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
