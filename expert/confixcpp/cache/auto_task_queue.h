// confixcpp::AutoTaskQueue: the front of the expert's task queue chain, which callers use and
// which can be stopped. It owns the queue that runs the tasks (a ThreadedTaskQueue) and hands it
// a copy of every task until Stop; afterwards tasks are dropped unrun.
#pragma once

#include "confixcpp/cache/task_handle.h"
#include "confixcpp/cache/task_queue.h"
#include "confixcpp/propbag/cqv_cs.h"

#include <memory>

namespace confixcpp {

class AutoTaskQueue final : public TaskQueue {
public:
    explicit AutoTaskQueue(std::unique_ptr<TaskQueue> inner) noexcept;
    // Stops the queue first, so that tasks still draining see a stopped front.
    ~AutoTaskQueue() override;

    // Hands a copy of the task to the inner queue; after Stop does nothing. The given task is
    // destroyed on return either way.
    void Enqueue(TaskHandle task) override;

    // Detaches the inner queue and destroys it, which runs every task it holds before this
    // returns. The lock is not held meanwhile, so a draining task that enqueues another does not
    // wait for it: its task is dropped. Calling Stop again does nothing.
    void Stop() noexcept;

private:
    Toolbin::CqvCS m_lock;
    std::unique_ptr<TaskQueue> m_inner; // null once stopped
};

} // namespace confixcpp
