/*
 * Keeps a reader-writer lock as a pthread_rwlock_t built in place in the object's own bytes, so
 * construction allocates nothing. Locking, unlocking and destruction all reach it through lockIn.
 * Both unlocks make the same call, as pthreads knows which kind of hold ends.
 */
#include "qvplat/quarks/shared_lock.h"

#include <pthread.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

pthread_rwlock_t* lockIn(unsigned char* storage) noexcept
{
    // The cast alone still points at bytes; launder yields the lock object the constructor built
    // there.
    return std::launder(reinterpret_cast<pthread_rwlock_t*>(storage));
}

} // namespace

tSharedLock::tSharedLock() noexcept
{
    static_assert(sizeof(pthread_rwlock_t) <= sizeof(m_storage), "the lock must fit");
    static_assert(alignof(pthread_rwlock_t) <= alignof(void*), "the storage is aligned for it");
    // The static initializer needs no call that could fail; this one lets writers go first.
    new (m_storage) pthread_rwlock_t(PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP);
}

tSharedLock::~tSharedLock()
{
    pthread_rwlock_destroy(lockIn(m_storage));
}

void tSharedLock::lock() noexcept
{
    pthread_rwlock_wrlock(lockIn(m_storage));
}

void tSharedLock::unlock() noexcept
{
    pthread_rwlock_unlock(lockIn(m_storage));
}

bool tSharedLock::try_lock() noexcept
{
    return pthread_rwlock_trywrlock(lockIn(m_storage)) == 0;
}

void tSharedLock::lock_shared() noexcept
{
    // A thread already reading must not lock again: a waiting writer would block it while waiting
    // for its first hold.
    pthread_rwlock_rdlock(lockIn(m_storage));
}

void tSharedLock::unlock_shared() noexcept
{
    pthread_rwlock_unlock(lockIn(m_storage));
}

bool tSharedLock::try_lock_shared() noexcept
{
    return pthread_rwlock_tryrdlock(lockIn(m_storage)) == 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
