#include "kyl_confix_expert_async_thread.h"

#include "confixcpp/item/item_handle.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "qvdrivers/qvqpxi.h"
#include "source/i_kyl_device.h"

#include <qvkylcfe/cxhostobjects.h>

#include <algorithm>

namespace nQvKylConfixExpert_15_0 {

cKylConfixExpertAsyncThread::cKylConfixExpertAsyncThread(
    confixcpp::AsyncNotificationHandler& notifications, confixcpp::ItemCache& items) noexcept
    : m_notifications(&notifications), m_items(&items)
{
}

cKylConfixExpertAsyncThread::~cKylConfixExpertAsyncThread()
{
    // The session's handle belongs to the library, which must still be loaded to close it.
    m_session.reset();
    m_library.reset();
}

void cKylConfixExpertAsyncThread::run() noexcept
{
    if (!loadLibrary()) return;
    uint32_t retryMs = kFirstRetryMs;
    // After a failure, changes may have happened unseen: every device is looked at.
    bool checkEverything = false;
    while (m_stop.load() == 0) {
        try {
            if (!m_session) {
                openSession();
                if (!m_session) return; // stopped
            }
            if (checkEverything) {
                notifyChassisChanges();
                checkEverything = false;
            }
            // The session is replaced only on this thread, so it is read here without the lock.
            const uint32_t flags =
                m_session->waitForSessionInvalidation(qvqpxi_api::kQpxiWaitForever);
            if ((flags & qvqpxi_api::kQpxiFlagInvalidated) != 0) {
                if (!reopenUnlessCancelled()) return;
                notifyChassisChanges();
            }
            if ((flags & qvqpxi_api::kQpxiFlagCancelled) != 0) return;
            retryMs = kFirstRetryMs;
        } catch (...) {
            // A session that cannot be opened, a wait that fails, a cache or notification that
            // fails: tried again after a pause, on a fresh session.
            dropSession();
            checkEverything = true;
            if (!pauseBeforeRetry(retryMs)) return;
            retryMs = kLaterRetryMs;
        }
    }
}

void cKylConfixExpertAsyncThread::stop() noexcept
{
    Toolbin::CqvCSLock hold(m_lock);
    if (m_session) m_session->cancelWaitForInvalidation();
    m_stop.exchange(1);
    m_stopped.signal();
}

bool cKylConfixExpertAsyncThread::loadLibrary() noexcept
{
    try {
        Toolbin::CqvCSLock hold(m_lock);
        m_library = qvqpxi::DynamicQPXILibrary::create();
        return m_library != nullptr;
    } catch (...) {
        return false;
    }
}

void cKylConfixExpertAsyncThread::openSession()
{
    Toolbin::CqvCSLock hold(m_lock);
    if (m_stop.load() == 0) m_session = qvqpxi::Session::open(*m_library);
}

void cKylConfixExpertAsyncThread::dropSession() noexcept
{
    Toolbin::CqvCSLock hold(m_lock);
    m_session.reset();
}

bool cKylConfixExpertAsyncThread::reopenUnlessCancelled()
{
    Toolbin::CqvCSLock hold(m_lock);
    // A cancel that came after the wait returned is seen here, before a new session would hide it.
    const uint32_t poll = m_session->waitForSessionInvalidation(0);
    if ((poll & qvqpxi_api::kQpxiFlagCancelled) != 0) return false;
    m_session.reset();
    m_session = qvqpxi::Session::open(*m_library);
    return true;
}

bool cKylConfixExpertAsyncThread::pauseBeforeRetry(uint32_t delayMs) noexcept
{
    // Without its event the worker could not be stopped during a pause: it ends instead.
    if (!m_stopped.valid()) return false;
    static_cast<void>(m_stopped.wait(delayMs));
    return m_stop.load() == 0;
}

void cKylConfixExpertAsyncThread::notifyChassisChanges()
{
    const std::vector<confixcpp::ItemHandle> items = m_items->GetItems();
    // Room for every name first: once a device has taken its new description in, keeping its name
    // must not fail.
    m_unreported.reserve(m_unreported.size() + items.size());
    for (const confixcpp::ItemHandle& item : items) {
        auto* const device = dynamic_cast<iKylDevice*>(item.get());
        if (device == nullptr) continue;
        std::string name = device->GetName();
        try {
            if (!device->HasChassisChanged()) continue;
        } catch (...) {
            // Its cached description stays as it was, so the next look finds the change.
            continue;
        }
        if (std::find(m_unreported.begin(), m_unreported.end(), name) == m_unreported.end())
            m_unreported.push_back(std::move(name));
    }
    if (m_unreported.empty()) return;
    m_items->PostChanged(m_unreported);
    m_notifications->Notify(kItemChanged, m_unreported);
    m_unreported.clear();
}

} // namespace nQvKylConfixExpert_15_0
