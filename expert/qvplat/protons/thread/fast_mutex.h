// The lock a work queue's owner provides to guard the queue's lists: the platform's recursive
// critical section, held for a scope with std::lock_guard.
#pragma once

#include "qvplat/quarks/recursive_lock.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

using tFastMutex = quarks::tRecursiveLock;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
