#include "confixcpp/cache/task_work_item.h"

#include <utility>

namespace confixcpp {

std::unique_ptr<TaskWorkItem> TaskWorkItem::Create(TaskHandle task)
{
    return std::unique_ptr<TaskWorkItem>(new TaskWorkItem(std::move(task)));
}

TaskWorkItem::TaskWorkItem(TaskHandle task) noexcept : m_task(std::move(task)) {}

nQvKylConfixExpert_15_0::nQVPLAT000::tWorkItem* TaskWorkItem::run() noexcept
{
    // The queue handed over its ownership when it took the item off the list.
    std::unique_ptr<TaskWorkItem> self(this);
    m_task.task().Execute();
    return nullptr;
}

void TaskWorkItem::onDequeue() noexcept {}

} // namespace confixcpp
