#include "confixcpp/cache/sync_notification_handler.h"

#include "confixcpp/propbag/cqv_cs_lock.h"
#include "confixcpp/propbag/enum_item_names.h"

#include <exception>
#include <utility>

namespace confixcpp {
namespace {

// The handler whose delivery the calling thread is inside, if any.
thread_local const SyncNotificationHandler* t_delivering = nullptr;

// Marks the calling thread as delivering for one handler while it lives; a delivery of another
// handler nested in it (a sink that notifies through another expert) restores the outer mark.
class DeliveringScope {
public:
    explicit DeliveringScope(const SyncNotificationHandler& handler) noexcept
        : m_outer(std::exchange(t_delivering, &handler))
    {
    }
    ~DeliveringScope() { t_delivering = m_outer; }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;

private:
    const SyncNotificationHandler* m_outer;
};

} // namespace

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
    m_sink = CQVComPtr<IcxSysNotificationSink>(sink);
    m_hasSink.store(sink != nullptr, std::memory_order_release);
}

void SyncNotificationHandler::ClearSink() noexcept
{
    SetSink(nullptr);
}

bool SyncNotificationHandler::IsDeliveringOnThisThread() const noexcept
{
    return t_delivering == this;
}

void SyncNotificationHandler::deliver(uint32_t kind, std::span<const std::string> names) noexcept
{
    // Set before the lock is taken and cleared after it is given back, so that it covers
    // everything the sink may do, including dropping the owner's last reference.
    const DeliveringScope delivering(*this);
    Toolbin::CqvCSLock hold(m_lock);
    if (!m_sink) return;
    // The call's own reference: the sink may replace or clear itself while it is being called.
    const CQVComPtr<IcxSysNotificationSink> sink = m_sink;
    CQVComPtr<IcxSysEnumStringList> list;
    try {
        list = makeItemNameEnumerator(names);
    } catch (long) {
        return;
    } catch (const std::exception&) {
        return;
    }
    static_cast<void>(sink->Notify(m_owner, kind, list.Get()));
}

} // namespace confixcpp
