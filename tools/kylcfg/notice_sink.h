// The notification sink kylcfg registers with the expert: it queues each notice with the moment
// it arrived, for a command thread to take; an interrupt (Ctrl-C) wakes that thread too.
#pragma once

#include "host_object.h"

#include <qvkylcfe/qvkylcfe.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kylcfg {

struct tNotice {
    std::chrono::system_clock::time_point arrived;
    uint32_t kind = 0; // kItemAdded, kItemRemoved, kItemChanged or another value
    std::vector<std::string> names;
};

// "added", "removed", "changed" or "kind N".
std::string noticeKindName(uint32_t kind);

class tNoticeSink final : public tHostObject<IcxSysNotificationSink> {
public:
    // The next notice, waiting for one until the deadline; nullopt when the deadline passes or
    // an interrupt came first.
    std::optional<tNotice> next(std::chrono::steady_clock::time_point deadline);

    // Wakes next() for good: every later call answers at once.
    void interrupt();
    bool interrupted() const;

    // Runs on one of the expert's threads.
    STDMETHODIMP Notify(IcxSysExpert* source, uint32_t kind, IcxSysEnumStringList* names) override;

private:
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<tNotice> m_notices;
    bool m_interrupted = false;
};

} // namespace kylcfg
