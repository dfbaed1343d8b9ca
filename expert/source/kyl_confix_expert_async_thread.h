// cKylConfixExpertAsyncThread: the expert's plug-and-play worker. It holds a chassis query
// session, blocks until the library invalidates it, then asks every cached device whether its
// chassis-dependent description changed and tells the host of those that did with one
// kItemChanged notice. It posts nothing else: arrivals and removals are not its business.
#pragma once

#include "confixcpp/cache/async_notification_handler.h"
#include "confixcpp/cache/item_cache.h"
#include "confixcpp/propbag/cqv_cs.h"
#include "deps/qpxiWrapper/dynamic_qpxi_library.h"
#include "deps/qpxiWrapper/session.h"
#include "qvplat/protons/thread/i_thread.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

// The worker's lock guards the library and the session against stop(), which the expert's
// destruction calls from another thread; it is never held across the blocking wait. Any failure
// (the chassis query library missing, a session that cannot be opened, a device check, the cache
// or the notification handler throwing) ends run() quietly: the expert serves on without
// chassis-change notices.
class cKylConfixExpertAsyncThread final : public nQVPLAT000::iThread {
public:
    // Neither is owned; both outlive the worker's thread.
    cKylConfixExpertAsyncThread(confixcpp::AsyncNotificationHandler& notifications,
                                confixcpp::ItemCache& items) noexcept;
    // Drops the session, then the library (closing the session handle, then unloading it).
    ~cKylConfixExpertAsyncThread() override;

    cKylConfixExpertAsyncThread(const cKylConfixExpertAsyncThread&) = delete;
    cKylConfixExpertAsyncThread& operator=(const cKylConfixExpertAsyncThread&) = delete;

    // The thread body: wait, check, notify, until cancelled or stopped.
    void run() noexcept override;

    // Makes run() end: cancels the wait of the session held now, if any, and sets the stop flag,
    // both under the lock, so that a session opened later is never waited on. The caller then
    // joins the thread. May come before run() has begun, or after it ended.
    void stop() noexcept;

private:
    // Under the lock: loads the library and opens the first session.
    void openFirstSession();
    // Under the lock: false when a cancel is pending on the invalidated session; otherwise
    // replaces it with a fresh one on the same library and answers true.
    bool reopenUnlessCancelled();
    // Asks every cached device whether its chassis description changed; posts the changed ones
    // to the cache and notifies the host of them in one kItemChanged notice.
    void notifyChassisChanges();

    confixcpp::AsyncNotificationHandler* const m_notifications;
    confixcpp::ItemCache* const m_items;
    boost::shared_ptr<qvqpxi::DynamicQPXILibrary> m_library;
    boost::shared_ptr<qvqpxi::Session> m_session;
    Toolbin::CqvCS m_lock;
    // Written only by stop(), by exchange; read by run() without the lock.
    std::atomic<uint32_t> m_stop{0};
};

} // namespace nQvKylConfixExpert_15_0
