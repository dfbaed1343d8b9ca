// confixcpp::NotifyWorkItem: the function object of a queued notification. Run on a task-queue
// thread, it hands the notification to the synchronous handler, which calls the host's sink.
#pragma once

#include "confixcpp/cache/sync_notification_handler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace confixcpp {

class NotifyWorkItem {
public:
    NotifyWorkItem(SyncNotificationHandler& handler, uint32_t kind,
                   std::vector<std::string> names) noexcept;

    void operator()() const;

    uint32_t kind() const noexcept { return m_kind; }
    const std::vector<std::string>& names() const noexcept { return m_names; }

private:
    SyncNotificationHandler* m_handler; // not owned
    uint32_t m_kind;
    std::vector<std::string> m_names;
};

} // namespace confixcpp
