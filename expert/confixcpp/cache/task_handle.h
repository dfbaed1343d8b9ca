// confixcpp::TaskHandle: the value a task travels in. It owns its task, or none, in which case it
// behaves as a NullTask; destroying the handle destroys the task. Handed to a queue by value, it
// is consumed there.
#pragma once

#include "confixcpp/cache/null_task.h"
#include "confixcpp/cache/task.h"

#include <memory>
#include <utility>

namespace confixcpp {

class TaskHandle {
public:
    TaskHandle() noexcept = default;
    TaskHandle(std::unique_ptr<Task> task) noexcept : m_task(std::move(task)) {}

    TaskHandle(TaskHandle&& other) noexcept : m_task(std::move(other.m_task)) {}
    TaskHandle& operator=(TaskHandle&& other) noexcept
    {
        m_task = std::move(other.m_task);
        return *this;
    }
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    // The task held, or the embedded NullTask for an empty handle.
    Task& task() noexcept { return m_task ? *m_task : m_null; }
    const Task& task() const noexcept
    {
        if (m_task) return *m_task;
        return m_null;
    }

    bool empty() const noexcept { return m_task == nullptr; }

private:
    std::unique_ptr<Task> m_task;
    NullTask m_null;
};

} // namespace confixcpp
