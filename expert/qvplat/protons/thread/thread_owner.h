// Which owner a thread works for. A thread that startThread starts while the starting thread
// works for an owner (inside a tThreadOwnerScope of it, or being such a thread itself) works for
// that owner for its whole life. An object whose destruction joins every thread it started (an
// expert and its task queue, its worker and its update threads) asks this before it lets a caller
// destroy it: on one of those threads the destruction would wait for itself.
#pragma once

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

// While it lives, the calling thread works for owner: the threads it starts belong to owner. An
// inner scope (a call of one owner made from inside another's) hides the outer one until it ends.
class tThreadOwnerScope {
public:
    explicit tThreadOwnerScope(const void* owner) noexcept;
    ~tThreadOwnerScope();
    tThreadOwnerScope(const tThreadOwnerScope&) = delete;
    tThreadOwnerScope& operator=(const tThreadOwnerScope&) = delete;

private:
    const void* m_outer;
};

// The owner the calling thread was started for; null for a thread that startThread did not
// start, or started for no owner.
const void* ownerOfCallingThread() noexcept;

// For startThread: the owner a thread started here now belongs to (the scope's, else the calling
// thread's own), and the first step of the new thread, which takes it on.
const void* ownerOfThreadsStartedHere() noexcept;
void takeThreadOwner(const void* owner) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
