// Toolbin::CqvCS: the recursive lock embedded in property bags, the item cache, the task queue and
// the notification handlers. Held for a scope through CqvCSLock (cqv_cs_lock.h).
#pragma once

#include "confixcpp/propbag/cqv_sync_object.h"
#include "qvplat/quarks/recursive_lock.h"

namespace Toolbin {

// The platform's lock lives inside the object, so making one allocates nothing and cannot fail.
// The thread that holds it may take it again and leaves it as often as it entered.
class CqvCS final : public CqvSyncObject {
public:
    CqvCS() noexcept = default;

    // Waits whatever the timeout and answers true.
    bool Lock(uint32_t timeoutMs) noexcept override;
    void Unlock() noexcept override;

private:
    nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tRecursiveLock m_lock;
};

inline bool CqvCS::Lock(uint32_t) noexcept
{
    m_lock.lock();
    return true;
}

inline void CqvCS::Unlock() noexcept
{
    m_lock.unlock();
}

} // namespace Toolbin
