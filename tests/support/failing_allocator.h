// Makes allocations through operator new fail on purpose, to show that code handles running out
// of memory. Only the thread that arms it is affected, so the test framework's own threads and
// other workers allocate as usual.
#pragma once

#include <cstddef>

namespace qvtest {

// While an instance lives, the calling thread's allocations succeed `allowed` more times and
// then fail (operator new throws std::bad_alloc; the nothrow form answers null).
class ScopedAllocationFailure {
public:
    explicit ScopedAllocationFailure(long allowed) noexcept;
    ~ScopedAllocationFailure();
    ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
    ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;

    // Whether an allocation was refused since this instance was made.
    bool failed() const noexcept;

private:
    long m_previous;
};

// While an instance lives, the calling thread's allocations all succeed and count for nothing:
// an armed failure goes on where it stood once the instance is gone, and what it refused before
// stays refused. For memory that is not the code under test's: the host's own objects, the
// simulated driver libraries. Instances nest.
class ScopedAllocationPause {
public:
    ScopedAllocationPause() noexcept;
    ~ScopedAllocationPause();
    ScopedAllocationPause(const ScopedAllocationPause&) = delete;
    ScopedAllocationPause& operator=(const ScopedAllocationPause&) = delete;
};

// The same as a pair of calls, for code that can only be handed plain functions (the simulated
// system calls them around every driver call); each pause needs its resume on the same thread.
void pauseAllocationFailure() noexcept;
void resumeAllocationFailure() noexcept;

// Allocations made by the calling thread so far.
std::size_t allocationCount() noexcept;

// Runs body with 0, 1, 2 ... allocations allowed until it runs without a refusal, calling
// check(refused) after each run; answers how many runs it took.
template <typename Body, typename Check> long forEachAllocationFailure(Body body, Check check)
{
    for (long allowed = 0;; ++allowed) {
        bool refused = false;
        {
            ScopedAllocationFailure failure(allowed);
            body();
            refused = failure.failed();
        }
        check(refused);
        if (!refused) return allowed + 1;
    }
}

} // namespace qvtest
