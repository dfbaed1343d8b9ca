// confixcpp::ThreadedTaskQueue<N>: the queue whose pool of N threads, named "qvkylcfe::Worker",
// runs the tasks. Tasks start in the order they were queued; with more than one thread a later
// task may finish first. Destroying the queue runs every task still queued, then joins the
// threads.
#pragma once

#include "confixcpp/cache/task_handle.h"
#include "confixcpp/cache/task_queue.h"
#include "confixcpp/cache/task_work_item.h"
#include "qvplat/protons/thread/fast_mutex.h"
#include "qvplat/protons/thread/work_queue.h"
#include "status/plat_status.h"

#include <memory>
#include <utility>

namespace confixcpp {

template <unsigned kThreadCount> class ThreadedTaskQueue final : public TaskQueue {
public:
    // Starts the threads; throws the platform's failure as a qverr::Exception when they cannot
    // all be started (those that did are stopped again).
    ThreadedTaskQueue() : ThreadedTaskQueue(qverr::tPlatStatus{}) {}
    ~ThreadedTaskQueue() override = default;

    // Queues a copy of the task at the tail; the given task is destroyed on return. Throws
    // std::bad_alloc, queuing nothing, when the copy or its node cannot be made.
    void Enqueue(TaskHandle task) override
    {
        std::unique_ptr<TaskWorkItem> item = TaskWorkItem::Create(TaskHandle(task.task().Clone()));
        // Once posted, the item belongs to the pool thread that will run it.
        if (m_workQueue.postItem(item->workItem())) static_cast<void>(item.release());
    }

private:
    explicit ThreadedTaskQueue(qverr::tPlatStatus&& status) : m_workQueue(m_mutex, status)
    {
        qverr::throwIfError(status);
    }

    using tFastMutex = nQvKylConfixExpert_15_0::nQVPLAT000::tFastMutex;
    template <typename M, unsigned N>
    using tWorkQueue = nQvKylConfixExpert_15_0::nQVPLAT000::tWorkQueue<M, N>;

    // The lock of the work queue's lists; declared first, so it outlives the queue.
    tFastMutex m_mutex;
    tWorkQueue<tFastMutex, kThreadCount> m_workQueue;
};

// The queue of the expert, compiled once in the library.
extern template class ThreadedTaskQueue<2>;

} // namespace confixcpp
