/*
 * Both Notify forms end in post, which looks for a sink, copies the names into a NotifyWorkItem
 * and queues that as one task.
 */
#include "confixcpp/cache/async_notification_handler.h"

#include "confixcpp/cache/functor_task.h"
#include "confixcpp/cache/notify_work_item.h"

namespace confixcpp {

AsyncNotificationHandler::AsyncNotificationHandler(SyncNotificationHandler& target,
                                                   TaskQueue& queue) noexcept
    : m_target(&target), m_queue(&queue)
{
}

void AsyncNotificationHandler::Notify(uint32_t kind, const std::string& name)
{
    // A view of the caller's string without a copy; it need only last until post returns.
    post(kind, std::span<const std::string>(&name, 1));
}

void AsyncNotificationHandler::Notify(uint32_t kind, const std::vector<std::string>& names)
{
    post(kind, names);
}

bool AsyncNotificationHandler::HasSink() const noexcept
{
    return m_target->HasSink();
}

void AsyncNotificationHandler::post(uint32_t kind, std::span<const std::string> names)
{
    if (names.empty() || !m_target->HasSink()) return;
    // The task may run after the caller's strings are gone, so it owns copies of them.
    m_queue->Enqueue(makeFunctorTask(
        NotifyWorkItem(*m_target, kind, std::vector<std::string>(names.begin(), names.end()))));
}

} // namespace confixcpp
