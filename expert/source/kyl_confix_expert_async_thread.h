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
#include "qvplat/quarks/auto_reset_event.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace nQvKylConfixExpert_15_0 {

// The worker's lock guards the library and the session against stop(), which the expert's
// destruction calls from another thread; it is never held across the blocking wait.
//
// The worker keeps going through what passes: a device whose chassis check fails is checked
// again at the next invalidation while the others' changes are posted; a session that cannot be
// opened, or a wait that fails, is tried again after a pause (about a second the first time, then
// 30 s), which stop() cuts short, and once a session is open again every device is checked as
// after an invalidation, since changes may have gone unseen meanwhile. Names whose notice could
// not be posted are posted with the next one. Only a chassis query library that is missing or
// lacks an entry point ends the worker for good: the expert then serves on without chassis-change
// notices.
class cKylConfixExpertAsyncThread final : public nQVPLAT000::iThread {
public:
    // The pause before the first retry, and before every later one.
    static constexpr uint32_t kFirstRetryMs = 1000;
    static constexpr uint32_t kLaterRetryMs = 30000;

    // Neither is owned; both outlive the worker's thread.
    cKylConfixExpertAsyncThread(confixcpp::AsyncNotificationHandler& notifications,
                                confixcpp::ItemCache& items) noexcept;
    // Drops the session, then the library (closing the session handle, then unloading it).
    ~cKylConfixExpertAsyncThread() override;

    cKylConfixExpertAsyncThread(const cKylConfixExpertAsyncThread&) = delete;
    cKylConfixExpertAsyncThread& operator=(const cKylConfixExpertAsyncThread&) = delete;

    // The thread body: wait, check, notify, until cancelled or stopped.
    void run() noexcept override;

    // Makes run() end: cancels the wait of the session held now, if any, sets the stop flag and
    // ends a pause before a retry, under the lock, so that a session opened later is never waited
    // on. The caller then joins the thread. May come before run() has begun, or after it ended.
    void stop() noexcept;

private:
    // Loads the library; false when it is missing or incomplete (or memory ran out).
    bool loadLibrary() noexcept;
    // Under the lock: opens a session unless stop() came first.
    void openSession();
    // Under the lock: drops the session held, if any.
    void dropSession() noexcept;
    // Under the lock: false when a cancel is pending on the invalidated session; otherwise
    // replaces it with a fresh one on the same library and answers true.
    bool reopenUnlessCancelled();
    // Waits delayMs before a retry; false when stop() came (or the pause cannot be waited for).
    bool pauseBeforeRetry(uint32_t delayMs) noexcept;
    // Asks every cached device whether its chassis description changed; posts the changed ones,
    // with any left from a notice that failed, to the cache and notifies the host of them in one
    // kItemChanged notice.
    void notifyChassisChanges();

    confixcpp::AsyncNotificationHandler* const m_notifications;
    confixcpp::ItemCache* const m_items;
    boost::shared_ptr<qvqpxi::DynamicQPXILibrary> m_library;
    boost::shared_ptr<qvqpxi::Session> m_session;
    Toolbin::CqvCS m_lock;
    // Signalled by stop(), to end a pause before a retry.
    nQVPLAT000::quarks::tAutoResetEvent m_stopped;
    // Written only by stop(), by exchange; read by run() without the lock.
    std::atomic<uint32_t> m_stop{0};
    // Devices whose change was taken in but not yet told (worker's thread only).
    std::vector<std::string> m_unreported;
};

} // namespace nQvKylConfixExpert_15_0
