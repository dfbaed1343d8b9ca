// confixcpp::TaskQueue: where background work is handed. Enqueue consumes the handle; the task
// runs later on another thread, or never when the queue has been stopped.
#pragma once

#include "confixcpp/cache/task_handle.h"

namespace confixcpp {

class TaskQueue {
public:
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;
    virtual ~TaskQueue() = default;

    // Throws std::bad_alloc when the task cannot be copied or queued; the task is then gone and
    // nothing is queued.
    virtual void Enqueue(TaskHandle task) = 0;

protected:
    TaskQueue() = default;
};

} // namespace confixcpp
