/*
 * One lock covers the null check, clone and hand-over in Enqueue and the detach in Stop, so a task
 * either gets in before the detach or is dropped.
 */
#include "confixcpp/cache/auto_task_queue.h"

#include "confixcpp/propbag/cqv_cs_lock.h"

#include <utility>

namespace confixcpp {

AutoTaskQueue::AutoTaskQueue(std::unique_ptr<TaskQueue> inner) noexcept : m_inner(std::move(inner))
{
}

AutoTaskQueue::~AutoTaskQueue()
{
    Stop();
}

void AutoTaskQueue::Enqueue(TaskHandle task)
{
    Toolbin::CqvCSLock hold(m_lock);
    if (m_inner) m_inner->Enqueue(TaskHandle(task.task().Clone()));
}

void AutoTaskQueue::Stop() noexcept
{
    std::unique_ptr<TaskQueue> inner;
    {
        Toolbin::CqvCSLock hold(m_lock);
        inner = std::move(m_inner);
    }
    inner.reset();
}

} // namespace confixcpp
