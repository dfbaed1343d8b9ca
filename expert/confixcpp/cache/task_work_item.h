// confixcpp::TaskWorkItem: one task as a node of the platform work queue. It lives on the free
// store from the moment it is queued until a pool thread has run it: running it executes the task
// and then destroys the item, and the task with it.
#pragma once

#include "confixcpp/cache/task_handle.h"
#include "qvplat/protons/thread/work_item_wrapper.h"

#include <memory>

namespace confixcpp {

class TaskWorkItem final : public nQvKylConfixExpert_15_0::nQVPLAT000::tWorkItemWrapper {
public:
    // Throws std::bad_alloc.
    static std::unique_ptr<TaskWorkItem> Create(TaskHandle task);

    // Executes the task (which swallows its own failures) and destroys this item.
    nQvKylConfixExpert_15_0::nQVPLAT000::tWorkItem* run() noexcept override;
    // Leaving the queue needs nothing: the item is run right after.
    void onDequeue() noexcept override;

private:
    explicit TaskWorkItem(TaskHandle task) noexcept;

    TaskHandle m_task;
};

} // namespace confixcpp
