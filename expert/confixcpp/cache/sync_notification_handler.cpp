/*
 * Passes notifications on to the sink the host registered. Both Notify forms end in deliver, which
 * holds the lock while it takes its own reference to the sink, wraps the names in an enumerator
 * and makes the call. SetSink changes the sink and its flag under the same lock.
 */
#include "confixcpp/cache/sync_notification_handler.h"

#include "confixcpp/propbag/cqv_cs_lock.h"
#include "confixcpp/propbag/enum_item_names.h"

#include <exception>

namespace confixcpp {

SyncNotificationHandler::SyncNotificationHandler(IcxSysExpert* owner) noexcept : m_owner(owner) {}

SyncNotificationHandler::~SyncNotificationHandler() = default;

void SyncNotificationHandler::Notify(uint32_t kind, const std::string& name) noexcept
{
    deliver(kind, std::span<const std::string>(&name, 1));
}

void SyncNotificationHandler::Notify(uint32_t kind, const std::vector<std::string>& names) noexcept
{
    deliver(kind, names);
}

bool SyncNotificationHandler::HasSink() const noexcept
{
    return m_hasSink.load(std::memory_order_acquire);
}

void SyncNotificationHandler::SetSink(IcxSysNotificationSink* sink) noexcept
{
    Toolbin::CqvCSLock hold(m_lock);
    // The new reference is taken before the old one is released, so registering the current sink
    // again cannot destroy it.
    m_sink = CQVComPtr<IcxSysNotificationSink>(sink);
    m_hasSink.store(sink != nullptr, std::memory_order_release);
}

void SyncNotificationHandler::ClearSink() noexcept
{
    SetSink(nullptr);
}

void SyncNotificationHandler::deliver(uint32_t kind, std::span<const std::string> names) noexcept
{
    Toolbin::CqvCSLock hold(m_lock);
    if (!m_sink) return;
    // The call's own reference: the sink may replace or clear itself while it is being called.
    const CQVComPtr<IcxSysNotificationSink> sink = m_sink;
    CQVComPtr<IcxSysEnumStringList> list;
    try {
        // Built before the call, so one bad name drops the whole notification. An exception
        // escaping this noexcept function would end the process.
        list = makeItemNameEnumerator(names);
    } catch (long) {
        return;
    } catch (const std::exception&) {
        return;
    }
    static_cast<void>(sink->Notify(m_owner, kind, list.Get()));
}

} // namespace confixcpp
