// One thread as its owner sees it, and the routines that start, join and close it. Failures are
// recorded in a platform status; nothing here throws.
#pragma once

#include "qvplat/quarks/thread.h"
#include "status/plat_status.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

using tThreadEntry = quarks::tThreadRoutine;

struct tThreadRecord {
    uint32_t threadId = 0;
    void* context = nullptr;
    tThreadEntry entry = nullptr;
    // The owner the thread works for (thread_owner.h); read by the thread as it starts.
    const void* owner = nullptr;
    quarks::tThreadHandle handle = nullptr;
    // From a start that created the thread until the owner has waited for the thread's end.
    bool running = false;
    // While a handle is held.
    bool started = false;
};

// Starts entry(context) on a new thread of normal priority named name, recorded in record, which
// must hold no thread (fresh, or closed by closeThread) and must stay where it is while the thread
// runs. The thread works for the owner the calling thread works for (thread_owner.h). Does nothing
// when status already holds an error; a failure sets kPlatErrSystemCall. A thread that was created
// is marked started and running even when setting its priority failed afterwards: it runs its entry
// all the same, so its owner must still wait for it.
void startThread(tThreadEntry entry, void* context, tThreadRecord& record, const char* name,
                 qverr::tPlatStatus& status) noexcept;

// When a handle is held: waits without a time limit for the thread's end, then running := false.
void joinThread(tThreadRecord& record) noexcept;

// When a handle is held, closes it (the thread itself is not affected); the record then holds
// no thread.
void closeThread(tThreadRecord& record) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
