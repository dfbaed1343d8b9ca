// cKylConfixExpert: the expert proper, which the adapter builds on Initialize and destroys on
// Shutdown. It owns, by value, everything the expert runs on: the three driver wrappers, the
// install checker, the device factory, the task queue, the asynchronous notification handler,
// the item cache with its query front, and the plug-and-play worker with its thread.
#pragma once

#include "confixcpp/cache/async_notification_handler.h"
#include "confixcpp/cache/auto_task_queue.h"
#include "confixcpp/cache/item_cache.h"
#include "confixcpp/cache/item_cache_expert.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/expert.h"
#include "deps/cabledPcieDriverWrapper/cabled_pcie_driver_wrapper.h"
#include "deps/kylManagerWrapper/kyl_manager_wrapper_internal.h"
#include "deps/pciBrdWrapper/pci_brd_wrapper_ex.h"
#include "qvplat/protons/thread/thread_controller.h"
#include "source/kyl_confix_expert_async_thread.h"
#include "source/kyl_device_factory.h"
#include "source/tessel_install_checker.h"
#include "status/local_status.h"

#include <qvkylcfe/cxbase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nQvKylConfixExpert_15_0 {

// The expert itself holds no lock: its members protect themselves. Construction and destruction
// run on the host's thread inside Initialize, Shutdown or the adapter's final Release.
class cKylConfixExpert final : public confixcpp::Expert {
public:
    // Brings the members up in their order, then opens the link-manager session and starts the
    // worker. Throws what the failing step throws, after taking down what was built: a missing
    // or incomplete link manager, bridge library or cabled-PCIe driver, a cabled-PCIe session
    // that cannot be opened, threads that cannot be started. A missing chassis query library does
    // not fail it: the worker then ends quietly.
    explicit cKylConfixExpert(confixcpp::SyncNotificationHandler& host);
    // Closes the link-manager session, stops and joins the worker, stops the task queue (which
    // first runs every task still queued), and only then lets the rest go.
    ~cKylConfixExpert() override;

    void getClassId(GUID& out) override;
    std::string getDisplayName() override;
    std::string getVersion() override;

    void getItemNames(std::vector<std::string>& names) override;
    void getAllPropertyBags(std::vector<IcxSysPropertyBag*>& bags) override;
    void getPropertyBag(IcxSysPropertyBag*& out, const std::string& name) override;
    void getAttributes(IcxSysPropertyBag*& out, const std::string& name,
                       const std::vector<uint32_t>& tags, bool allowDeferred) override;

    // Not supported.
    void startDiagnostic(const std::string& name, uint32_t value) override;
    void runDiagnostic(const std::string& name, uint32_t flag, std::string& text) override;
    // Not supported.
    void getDiagnosticReport(const std::string& name, std::string& text) override;

    void beginFirmwareUpdate(std::string& token, const std::string& name, bool flag,
                             uint32_t value) override;
    void updateFirmware(const std::string& name, const std::string& token, bool flag,
                        const std::string& text, IcxSysBinaryImage* image, bool& done) override;
    // Not supported.
    void updateFirmware2(const std::string& name, const std::string& token, bool flag,
                         const std::string& text, bool& done) override;
    // Not supported.
    void firmwareCommand(const std::string& name, const std::string& text) override;
    void getFirmwareUpdateStatus(const std::string& name, uint32_t& state, uint32_t& percent,
                                 std::string& text) override;

    // The result code of a qverr::Exception in flight, by the driver and platform tables; every
    // other exception leaves again.
    int32_t translateException() override;

private:
    // Stops the task queue when it goes: the queue runs what it still holds, then its threads end.
    struct cTaskQueueStop {
        void operator()(confixcpp::AutoTaskQueue* queue) const noexcept { queue->Stop(); }
    };

    // The delegated constructor: bridgeLoad receives the bridge wrapper's load.
    cKylConfixExpert(confixcpp::SyncNotificationHandler& host, qverr::LocalStatus&& bridgeLoad);

    // The name of the cabled-PCIe driver's file, once the bridge wrapper's load turned out well:
    // a failed load is thrown here, before anything after the bridge wrapper is built.
    static const char* cabledPcieLibraryAfter(qverr::LocalStatus& bridgeLoad);
    // The task queue whose threads run the background tasks; throws when they cannot start.
    static std::unique_ptr<confixcpp::TaskQueue> startTaskQueue();

    // What destruction does before the members go, and what a failed construction does once the
    // worker's thread may exist: session closed, worker cancelled and joined, task queue stopped.
    void stopEverything() noexcept;
    void stopWorker() noexcept;

    // An item of the cache without a refresh; ItemNotExistException for an unknown name.
    confixcpp::ItemHandle itemNamed(const std::string& name);

    confixcpp::SyncNotificationHandler* const m_host;
    nQvKylManagerWrapper_15_0::cKylManagerWrapperInternal m_kylManagerWrapper;
    nQvPciBrdWrapper_15_0::cPciBrdWrapper_ex m_pciBrdWrapper;
    cCabledPcieDriverWrapper m_cabledPcieDriverWrapper;
    cTesselInstallChecker m_installChecker;
    cKylDeviceFactory m_deviceFactory;
    confixcpp::AutoTaskQueue m_taskQueue;
    std::unique_ptr<confixcpp::AutoTaskQueue, cTaskQueueStop> m_taskQueueStopper;
    confixcpp::AsyncNotificationHandler m_notificationHandler;
    confixcpp::ItemCache m_itemCache;
    confixcpp::ItemCacheExpert m_itemCacheExpert;
    nQVPLAT000::tThreadController m_workerController;
    cKylConfixExpertAsyncThread m_worker;
};

} // namespace nQvKylConfixExpert_15_0
