#include "qvplat/protons/thread/thread_owner.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

namespace {

// The owner the thread was started for, for its whole life.
thread_local const void* t_threadOwner = nullptr;
// The owner of the innermost scope on the thread, while one lives.
thread_local const void* t_scopeOwner = nullptr;

} // namespace

tThreadOwnerScope::tThreadOwnerScope(const void* owner) noexcept : m_outer(t_scopeOwner)
{
    t_scopeOwner = owner;
}

tThreadOwnerScope::~tThreadOwnerScope()
{
    t_scopeOwner = m_outer;
}

const void* ownerOfCallingThread() noexcept
{
    return t_threadOwner;
}

const void* ownerOfThreadsStartedHere() noexcept
{
    return t_scopeOwner != nullptr ? t_scopeOwner : t_threadOwner;
}

void takeThreadOwner(const void* owner) noexcept
{
    t_threadOwner = owner;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
