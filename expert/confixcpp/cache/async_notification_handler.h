// confixcpp::AsyncNotificationHandler: what the expert's code notifies. Each notification becomes
// a task on the task queue, so the host's sink is always called from a queue thread, never from
// the thread that noticed the change.
#pragma once

#include "confixcpp/cache/notification_handler.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/cache/task_queue.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace confixcpp {

class AsyncNotificationHandler final : public NotificationHandler {
public:
    // Neither is owned; both outlive this handler.
    AsyncNotificationHandler(SyncNotificationHandler& target, TaskQueue& queue) noexcept;

    // Queue a delivery to the target, unless there are no names or no sink is registered (the
    // delivery checks the sink once more). Throws std::bad_alloc when the task cannot be made or
    // queued; the caller is not told whether the notification reaches the host.
    void Notify(uint32_t kind, const std::string& name) override;
    void Notify(uint32_t kind, const std::vector<std::string>& names) override;
    // The target's.
    bool HasSink() const noexcept override;

private:
    void post(uint32_t kind, std::span<const std::string> names);

    SyncNotificationHandler* m_target;
    TaskQueue* m_queue;
};

} // namespace confixcpp
