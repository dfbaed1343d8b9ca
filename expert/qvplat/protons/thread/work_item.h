// The node a work queue holds: run by a pool thread, it may answer another node for the same
// thread to run at once.
#pragma once

#include "qvplat/protons/thread/list_link.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

struct tWorkItem : tListLink {
    // Does the item's work; answers the next node to run at once on the same thread, or null.
    // The item may be destroyed by its own run function: the queue does not touch it afterwards.
    using tRunFunction = tWorkItem* (*)(tWorkItem* item) noexcept;
    // Called, under the queue's lock, when the item is taken off the queue.
    using tDequeueHook = void (*)(tWorkItem* item) noexcept;

    tRunFunction run;
    void* context;
    tDequeueHook dequeueHook;

    explicit tWorkItem(tRunFunction runFunction, void* itemContext = nullptr,
                       tDequeueHook hook = nullptr) noexcept
        : run(runFunction), context(itemContext), dequeueHook(hook)
    {
    }
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
