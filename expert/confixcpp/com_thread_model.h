// Threading models of COM-style objects: how the reference count changes.
#pragma once

#include <qvkylcfe/cxbase.h>

#include <atomic>

// Any thread may add and drop references; the count changes atomically. The model brings no object
// lock ("NoCS"): objects that need one embed their own.
struct CQVComMultiThreadModelNoCS {
    using Count = std::atomic<ULONG>;

    // Taking a reference needs no ordering: the caller already holds one.
    static ULONG Increment(Count& count) noexcept
    {
        return count.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Dropping one publishes this thread's writes to the thread that may destroy the object.
    static ULONG Decrement(Count& count) noexcept
    {
        return count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }

    static void Store(Count& count, ULONG value) noexcept
    {
        count.store(value, std::memory_order_relaxed);
    }
};
