#include "qvplat/quarks/recursive_lock.h"

#include <windows.h>

#include <new>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

CRITICAL_SECTION* sectionIn(unsigned char* storage) noexcept
{
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}

} // namespace

tRecursiveLock::tRecursiveLock() noexcept
{
    static_assert(sizeof(CRITICAL_SECTION) <= sizeof(m_storage), "the critical section must fit");
    static_assert(alignof(CRITICAL_SECTION) <= alignof(void*), "the storage is aligned for it");
    // A critical section is entered again by the thread that holds it, so it is recursive as is.
    InitializeCriticalSection(new (m_storage) CRITICAL_SECTION);
}

tRecursiveLock::~tRecursiveLock()
{
    DeleteCriticalSection(sectionIn(m_storage));
}

void tRecursiveLock::lock() noexcept
{
    EnterCriticalSection(sectionIn(m_storage));
}

void tRecursiveLock::unlock() noexcept
{
    LeaveCriticalSection(sectionIn(m_storage));
}

bool tRecursiveLock::try_lock() noexcept
{
    return TryEnterCriticalSection(sectionIn(m_storage)) != FALSE;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
