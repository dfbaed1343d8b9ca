// cPcieKx16: the PCIe-KX16 host card, the one KYL host card the cabled-PCIe driver serves. Besides
// what a host card publishes it has the driver's texts of the card, among them its firmware
// version, and answers a simple diagnostic; it is the item whose firmware the host updates.
//
// The host drives an update in three steps: it asks for an update token (issued only to an
// elevated process), hands over a firmware package with that token, and polls the update state
// while a thread of the item's own (cFirmwareUpdateThread) loads the package's images into the
// card and applies them. States: kFwStateIdle until the first update, kFwStateUpdating while one
// runs, then kFwStateSucceeded or kFwStateFailed. The state lock is taken before the token lock.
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

    // Issues a new update token, a GUID text that replaces the last one. Refused with
    // UriUnauthorizedException in a process that is not elevated, and with
    // FirmwareWrongStateException while an update runs, after one succeeded, or while a finished
    // update has not been read with GetFirmwareUpdateStatus. The flag and value are not read.
    void BeginFirmwareUpdate(std::string& token, bool flag, uint32_t value) override;

    // Checks the request and the package's header and starts the update thread. Refused with
    // InvalidArgException for a token that is empty or not the last issued, while an update's
    // thread is held, or for an empty image; FirmwareBadImageException for a header that fails
    // its checks; FirmwareOlderVersionException for a package older than the card's firmware
    // without force. A package of the card's own version without force does nothing and sets
    // done. A refusal changes no state and reaches no driver. The text is not read.
    void UpdateFirmware(const std::string& token, bool force, const std::string& text,
                        IcxSysBinaryImage* image, bool& done) override;

    // The update state; percent 100 whenever no update runs, left as it was while one does. The
    // first call that sees an update finished releases its thread. The text is never written.
    void GetFirmwareUpdateStatus(uint32_t& state, uint32_t& percent, std::string& text) override;

    // The update itself, on the update thread: every image block of the package loaded into the
    // card, then applied. Throws nothing: the outcome is the final update state.
    void RunFirmwareUpdate(bool force, IcxSysBinaryImage* image) override;

    // Whether the process runs elevated, as firmware updates require.
    virtual bool IsProcessElevated();

    uint16_t deviceIdentifier() const noexcept { return m_id; }

private:
    // Under the state lock, then the token lock: the image's size when the request may start an
    // update; InvalidArgException otherwise.
    uint64_t acceptedImageSize(const std::string& token, IcxSysBinaryImage* image);
    void recordUpdateState(uint32_t state) noexcept;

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
