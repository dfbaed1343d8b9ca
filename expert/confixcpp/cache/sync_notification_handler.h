// confixcpp::SyncNotificationHandler: owns the host's notification sink and calls it. The adapter
// holds it and sets or clears the sink; deliveries come from the task queue's threads.
//
// One recursive lock covers the sink and every delivery, including the call into the host, so the
// host never receives two notifications at once, SetSink and ClearSink wait for a delivery in
// progress, and a sink that replaces itself from inside a delivery, on the delivering thread,
// does not block.
#pragma once

#include "confixcpp/cache/notification_handler.h"
#include "confixcpp/com_ptr.h"
#include "confixcpp/propbag/cqv_cs.h"

#include <qvkylcfe/cxexpert.h>
#include <qvkylcfe/cxhostobjects.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace confixcpp {

class SyncNotificationHandler final : public NotificationHandler {
public:
    // owner is what the sink is told a notification comes from; it is not counted.
    explicit SyncNotificationHandler(IcxSysExpert* owner) noexcept;
    // Releases the sink, if any.
    ~SyncNotificationHandler() override;

    // Deliver to the sink: nothing when none is registered; a notification whose names cannot be
    // handed to the host (not UTF-8, out of memory) is dropped. The sink's answer is ignored.
    void Notify(uint32_t kind, const std::string& name) noexcept override;
    void Notify(uint32_t kind, const std::vector<std::string>& names) noexcept override;
    // Read without the lock: a delivery checks again under it.
    bool HasSink() const noexcept override;

    // Releases the registered sink and registers sink (null registers none) with a reference of
    // its own.
    void SetSink(IcxSysNotificationSink* sink) noexcept;
    void ClearSink() noexcept;

private:
    void deliver(uint32_t kind, std::span<const std::string> names) noexcept;

    Toolbin::CqvCS m_lock;
    CQVComPtr<IcxSysNotificationSink> m_sink;
    IcxSysExpert* const m_owner;
    // Mirrors whether m_sink holds a sink, for readers without the lock.
    std::atomic<bool> m_hasSink{false};
};

} // namespace confixcpp
