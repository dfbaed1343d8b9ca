#include "notice_sink.h"

#include "name_list.h"

namespace kylcfg {

std::string noticeKindName(uint32_t kind)
{
    switch (kind) {
    case kItemAdded:
        return "added";
    case kItemRemoved:
        return "removed";
    case kItemChanged:
        return "changed";
    default:
        return "kind " + std::to_string(kind);
    }
}

std::optional<tNotice> tNoticeSink::next(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // The condition is tested before waiting and after each wake-up, so earlier notices are found
    // and spurious wake-ups ignored.
    m_arrived.wait_until(hold, deadline, [&] { return m_interrupted || !m_notices.empty(); });
    // An interrupt wins over notices still queued.
    if (m_interrupted || m_notices.empty()) return std::nullopt;
    tNotice notice = std::move(m_notices.front());
    m_notices.pop_front();
    return notice;
}

void tNoticeSink::interrupt()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_interrupted = true;
    }
    m_arrived.notify_all();
}

bool tNoticeSink::interrupted() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_interrupted;
}

STDMETHODIMP tNoticeSink::Notify(IcxSysExpert*, uint32_t kind, IcxSysEnumStringList* names)
{
    try {
        // The names are read before the lock is taken, so a slow list does not hold up next().
        tNotice notice{std::chrono::system_clock::now(), kind, namesOf(names)};
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_notices.push_back(std::move(notice));
        }
        m_arrived.notify_all();
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

} // namespace kylcfg
