/*
 * Stores a notification for later; a run passes the names on without consuming them, so the
 * handler must outlive the last run.
 */
#include "confixcpp/cache/notify_work_item.h"

#include <utility>

namespace confixcpp {

NotifyWorkItem::NotifyWorkItem(SyncNotificationHandler& handler, uint32_t kind,
                               std::vector<std::string> names) noexcept
    : m_handler(&handler), m_kind(kind), m_names(std::move(names))
{
}

void NotifyWorkItem::operator()() const
{
    m_handler->Notify(m_kind, m_names);
}

} // namespace confixcpp
