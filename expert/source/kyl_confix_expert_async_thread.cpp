#include "kyl_confix_expert_async_thread.h"

#include "confixcpp/item/item_handle.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "qvdrivers/qvqpxi.h"
#include "source/i_kyl_device.h"

#include <qvkylcfe/cxhostobjects.h>

#include <string>
#include <vector>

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
    try {
        openFirstSession();
        if (!m_session) return;
        uint32_t flags = 0;
        do {
            // The session is replaced only on this thread, so it is read here without the lock.
            if (m_stop.load() == 0)
                flags = m_session->waitForSessionInvalidation(qvqpxi_api::kQpxiWaitForever);
            if ((flags & qvqpxi_api::kQpxiFlagInvalidated) != 0) {
                if (!reopenUnlessCancelled()) return;
                notifyChassisChanges();
            }
            if ((flags & qvqpxi_api::kQpxiFlagCancelled) != 0) return;
        } while (m_stop.load() == 0);
    } catch (...) {
        // Plug-and-play of chassis changes simply stops; the host is not told.
    }
}

void cKylConfixExpertAsyncThread::stop() noexcept
{
    Toolbin::CqvCSLock hold(m_lock);
    if (m_session) m_session->cancelWaitForInvalidation();
    m_stop.exchange(1);
}

void cKylConfixExpertAsyncThread::openFirstSession()
{
    Toolbin::CqvCSLock hold(m_lock);
    m_library = qvqpxi::DynamicQPXILibrary::create();
    // Empty only while another exception unwinds; run() then ends without a session.
    if (m_library) m_session = qvqpxi::Session::open(*m_library);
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

void cKylConfixExpertAsyncThread::notifyChassisChanges()
{
    const std::vector<confixcpp::ItemHandle> items = m_items->GetItems();
    std::vector<std::string> changed;
    for (const confixcpp::ItemHandle& item : items) {
        auto* const device = dynamic_cast<iKylDevice*>(item.get());
        if (device != nullptr && device->HasChassisChanged()) changed.push_back(device->GetName());
    }
    if (changed.empty()) return;
    m_items->PostChanged(changed);
    m_notifications->Notify(kItemChanged, changed);
}

} // namespace nQvKylConfixExpert_15_0
