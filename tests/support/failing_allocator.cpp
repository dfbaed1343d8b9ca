/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * can refuse on demand. Each form of new first goes through refuseThisAllocation, which weighs the
 * calling thread's budget against its pause depth. That state is thread_local, so it needs no
 * lock, and a scope must end on the thread that began it.
 */
#include "failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// -1: never fail; otherwise how many allocations may still succeed.
thread_local long t_allowed = -1;
thread_local bool t_refused = false;
thread_local std::size_t t_count = 0;
// How many pauses the thread is in.
thread_local int t_paused = 0;

bool refuseThisAllocation() noexcept
{
    // Counted before the checks, so paused and refused requests count too.
    ++t_count;
    if (t_paused > 0 || t_allowed < 0) return false;
    // With a budget of 2, two requests pass and leave 0; later ones are refused, as 0 never drops
    // to the unlimited -1.
    if (t_allowed == 0) {
        t_refused = true;
        return true;
    }
    --t_allowed;
    return false;
}

void* allocateOrNull(std::size_t size) noexcept
{
    if (refuseThisAllocation()) return nullptr;
    // malloc(0) may return null, which callers would take for a refusal.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

namespace qvtest {

ScopedAllocationFailure::ScopedAllocationFailure(long allowed) noexcept : m_previous(t_allowed)
{
    t_allowed = allowed;
    // The destructor leaves this flag set, so each new scope clears it.
    t_refused = false;
}

ScopedAllocationFailure::~ScopedAllocationFailure()
{
    t_allowed = m_previous;
}

bool ScopedAllocationFailure::failed() const noexcept
{
    return t_refused;
}

ScopedAllocationPause::ScopedAllocationPause() noexcept
{
    pauseAllocationFailure();
}

ScopedAllocationPause::~ScopedAllocationPause()
{
    resumeAllocationFailure();
}

void pauseAllocationFailure() noexcept
{
    ++t_paused;
}

void resumeAllocationFailure() noexcept
{
    // An unmatched resume is ignored; a negative depth would swallow the next pause.
    if (t_paused > 0) --t_paused;
}

std::size_t allocationCount() noexcept
{
    return t_count;
}

} // namespace qvtest

void* operator new(std::size_t size)
{
    void* block = allocateOrNull(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocateOrNull(size);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

// Called when a constructor throws after a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
