// cPcieKx16: the PCIe-KX16 host card, the one KYL host card the cabled-PCIe driver serves. Besides
// what a host card publishes it has the driver's texts of the card, among them its firmware
// version, and answers a simple diagnostic; it is the item whose firmware the host updates.
#pragma once

#include "confixcpp/propbag/cqv_cs.h"
#include "deps/cabledPcieDriverWrapper/i_cabled_pcie_driver_wrapper.h"
#include "source/firmware_update_state.h"
#include "source/pci_kyl_device.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace nQvKylConfixExpert_15_0 {

class cFirmwareUpdateThread;

class cPcieKx16 : public cPciKylDevice {
public:
    // id is the identifier the driver gave the card when the factory opened it; the item opens
    // the card again by it whenever it talks to the driver. The wrapper is the expert's and
    // outlives the item.
    cPcieKx16(iKylManagerWrapper_ex& linkManager, uint32_t handle,
              iTesselInstallChecker& installChecker, iCabledPcieDriverWrapper& cabledPcie,
              uint16_t id);
    // Waits for a running update's thread, then frees the rest.
    ~cPcieKx16() override;

    // Fills the bag once: everything a host card publishes, then the card's texts from the
    // driver. A failure anywhere leaves the item unbuilt (and the card closed), so that the next
    // query builds it whole again.
    void BuildProperties() override;

    // Flag 0: succeeds when the card's text can be read and is not empty (FailException when it
    // is empty); text is left as it was. Any other flag throws CX_E_DIAG_UNSUPPORTED.
    void RunDiagnostic(uint32_t flag, std::string& text) override;

    // Whether the process runs elevated, as firmware updates require.
    virtual bool IsProcessElevated();

    uint16_t deviceIdentifier() const noexcept { return m_id; }

private:
    iCabledPcieDriverWrapper& m_cabledPcie;
    const uint16_t m_id;
    // Users of the card's open now (DeviceOpenGuard), under the process-wide device-open lock.
    uint32_t m_openCount = 0;

    // The firmware update: the state lock is taken before the token lock.
    Toolbin::CqvCS m_stateLock;
    uint32_t m_updateState = kFwStateIdle;
    Toolbin::CqvCS m_tokenLock;
    std::string m_token; // the last update token issued
    boost::shared_ptr<cFirmwareUpdateThread> m_updateThread;
};

} // namespace nQvKylConfixExpert_15_0
