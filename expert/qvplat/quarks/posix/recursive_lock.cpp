/*
 * Keeps a recursive pthread mutex inside the object's own bytes, so no allocation is needed; a
 * thread that holds it may lock again and must unlock once for each lock.
 */
#include "qvplat/quarks/recursive_lock.h"

#include <pthread.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

pthread_mutex_t* mutexIn(unsigned char* storage) noexcept
{
    // The storage is declared as bytes; launder makes the pointer refer to the mutex the
    // constructor built there.
    return std::launder(reinterpret_cast<pthread_mutex_t*>(storage));
}

} // namespace

tRecursiveLock::tRecursiveLock() noexcept
{
    static_assert(sizeof(pthread_mutex_t) <= sizeof(m_storage), "the mutex must fit");
    static_assert(alignof(pthread_mutex_t) <= alignof(void*), "the storage is aligned for it");
    // The static initializer needs no call that could fail.
    new (m_storage) pthread_mutex_t(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP);
}

tRecursiveLock::~tRecursiveLock()
{
    pthread_mutex_destroy(mutexIn(m_storage));
}

void tRecursiveLock::lock() noexcept
{
    pthread_mutex_lock(mutexIn(m_storage));
}

void tRecursiveLock::unlock() noexcept
{
    pthread_mutex_unlock(mutexIn(m_storage));
}

bool tRecursiveLock::try_lock() noexcept
{
    return pthread_mutex_trylock(mutexIn(m_storage)) == 0;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
