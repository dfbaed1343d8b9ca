#include "kyl_confix_expert.h"

#include "confixcpp/cache/threaded_task_queue.h"
#include "confixcpp/exceptions.h"
#include "source/status_code_translation.h"
#include "status/plat_status.h"

#include <qvkylcfe/cxidentifiers.h>

namespace nQvKylConfixExpert_15_0 {

cKylConfixExpert::cKylConfixExpert(confixcpp::SyncNotificationHandler& host)
    : cKylConfixExpert(host, qverr::LocalStatus())
{
}

// Each member is built in its declaration order; when one throws, those built before it are
// destroyed again in reverse order before the exception leaves.
cKylConfixExpert::cKylConfixExpert(confixcpp::SyncNotificationHandler& host,
                                   qverr::LocalStatus&& bridgeLoad)
    : m_host(&host), m_pciBrdWrapper(bridgeLoad.status()),
      m_cabledPcieDriverWrapper(cabledPcieLibraryAfter(bridgeLoad)),
      m_deviceFactory(&m_kylManagerWrapper, &m_pciBrdWrapper, &m_cabledPcieDriverWrapper,
                      &m_installChecker),
      m_taskQueue(startTaskQueue()), m_taskQueueStopper(&m_taskQueue),
      m_notificationHandler(*m_host, m_taskQueue), m_itemCache(m_deviceFactory),
      m_itemCacheExpert(m_itemCache, m_notificationHandler, m_taskQueue),
      m_worker(m_notificationHandler, m_itemCache)
{
    try {
        // Its answer is not looked at: with the link manager unavailable the expert still serves,
        // and the factory finds what the link manager answers.
        static_cast<void>(m_kylManagerWrapper.initialize());
        qverr::tPlatStatus status;
        m_workerController.start(m_worker, status);
        qverr::throwIfError(status);
    } catch (...) {
        // The worker's thread may exist even though its start failed (its priority could not be
        // set): it is stopped and joined, as destruction does, before the members it uses go.
        stopEverything();
        throw;
    }
}

cKylConfixExpert::~cKylConfixExpert()
{
    stopEverything();
}

const char* cKylConfixExpert::cabledPcieLibraryAfter(qverr::LocalStatus& bridgeLoad)
{
    bridgeLoad.throwIfError();
    return kCabledPcieLibraryName;
}

std::unique_ptr<confixcpp::TaskQueue> cKylConfixExpert::startTaskQueue()
{
    return std::make_unique<confixcpp::ThreadedTaskQueue<2>>();
}

void cKylConfixExpert::stopEverything() noexcept
{
    // From here on device calls that reach the link manager fail; a call already on its way on a
    // queue thread ends with the link manager's answer for a closed session.
    m_kylManagerWrapper.finalize();
    stopWorker();
    // A queued attribute update reports through the notification handler and the item cache,
    // so the queue drains while both still exist.
    m_taskQueueStopper.reset();
}

void cKylConfixExpert::stopWorker() noexcept
{
    m_worker.stop();
    m_workerController.join();
}

void cKylConfixExpert::getClassId(GUID& out)
{
    out = kKylExpertClassId;
}

std::string cKylConfixExpert::getDisplayName()
{
    return "QV-KYL";
}

std::string cKylConfixExpert::getVersion()
{
    return "26.3";
}

void cKylConfixExpert::getItemNames(std::vector<std::string>& names)
{
    m_itemCacheExpert.GetItemNames(names);
}

void cKylConfixExpert::getAllPropertyBags(std::vector<IcxSysPropertyBag*>& bags)
{
    m_itemCacheExpert.GetAllProperties(bags);
}

void cKylConfixExpert::getPropertyBag(IcxSysPropertyBag*& out, const std::string& name)
{
    m_itemCacheExpert.GetProperties(out, name);
}

void cKylConfixExpert::getAttributes(IcxSysPropertyBag*& out, const std::string& name,
                                     const std::vector<uint32_t>& tags, bool allowDeferred)
{
    m_itemCacheExpert.GetProperties(out, name, tags, allowDeferred);
}

void cKylConfixExpert::startDiagnostic(const std::string&, uint32_t)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void cKylConfixExpert::runDiagnostic(const std::string& name, uint32_t flag, std::string& text)
{
    itemNamed(name)->RunDiagnostic(flag, text);
}

void cKylConfixExpert::getDiagnosticReport(const std::string&, std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void cKylConfixExpert::beginFirmwareUpdate(std::string& token, const std::string& name, bool flag,
                                           uint32_t value)
{
    itemNamed(name)->BeginFirmwareUpdate(token, flag, value);
}

void cKylConfixExpert::updateFirmware(const std::string& name, const std::string& token, bool flag,
                                      const std::string& text, IcxSysBinaryImage* image, bool& done)
{
    itemNamed(name)->UpdateFirmware(token, flag, text, image, done);
}

void cKylConfixExpert::updateFirmware2(const std::string&, const std::string&, bool,
                                       const std::string&, bool&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void cKylConfixExpert::firmwareCommand(const std::string&, const std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void cKylConfixExpert::getFirmwareUpdateStatus(const std::string& name, uint32_t& state,
                                               uint32_t& percent, std::string& text)
{
    itemNamed(name)->GetFirmwareUpdateStatus(state, percent, text);
}

int32_t cKylConfixExpert::translateException()
{
    return translateStatusException();
}

confixcpp::ItemHandle cKylConfixExpert::itemNamed(const std::string& name)
{
    return m_itemCache.GetItem(name);
}

} // namespace nQvKylConfixExpert_15_0
