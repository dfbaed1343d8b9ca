// CqvCSLock: holds a Toolbin::CqvCS from its construction to the end of its scope.
#pragma once

#include "confixcpp/propbag/cqv_cs.h"

namespace Toolbin {

class CqvCSLock {
public:
    // A CqvCS always answers true, so the hold is certain and the destructor may leave it.
    explicit CqvCSLock(CqvCS& lock) noexcept : m_lock(lock) { m_lock.Lock(kWaitForever); }
    ~CqvCSLock() { m_lock.Unlock(); }
    CqvCSLock(const CqvCSLock&) = delete;
    CqvCSLock& operator=(const CqvCSLock&) = delete;

private:
    CqvCS& m_lock;
};

} // namespace Toolbin
