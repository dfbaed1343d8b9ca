// A work item as a class: it embeds one tWorkItem whose functions call the virtual operations
// below, so that a derived class only overrides run().
#pragma once

#include "qvplat/protons/thread/work_item.h"

namespace nQvKylConfixExpert_15_0::nQVPLAT000 {

class tWorkItemWrapper {
public:
    tWorkItemWrapper() noexcept;
    virtual ~tWorkItemWrapper();
    // The embedded node points back at this object.
    tWorkItemWrapper(const tWorkItemWrapper&) = delete;
    tWorkItemWrapper& operator=(const tWorkItemWrapper&) = delete;

    // The work; answers the next node to run at once on the same thread, or null. It may destroy
    // this object before it returns.
    virtual tWorkItem* run() noexcept = 0;

    // Called, under the queue's lock, when the queue takes the item off its list.
    virtual void onDequeue() noexcept;

    // The node to post to a work queue.
    tWorkItem& workItem() noexcept { return m_item; }

private:
    static tWorkItem* runWrapped(tWorkItem* item) noexcept;
    static void dequeueWrapped(tWorkItem* item) noexcept;

    tWorkItem m_item;
};

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000
