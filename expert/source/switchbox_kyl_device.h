// cSwitchboxKylDevice: the switchbox end of a KYL link, in a PXI chassis. Besides what a host card
// publishes it has two texts of its own and the chassis text, the one property that is brought up
// to date after the first build: by a deferred attribute update, and after a chassis change.
#pragma once

#include "source/pci_kyl_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nQvKylConfixExpert_15_0 {

class cSwitchboxKylDevice final : public cPciKylDevice {
public:
    cSwitchboxKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                        iTesselInstallChecker& installChecker);
    ~cSwitchboxKylDevice() override;

    // kUpdateModeDeferred for the chassis text, kUpdateModeImmediate for every other tag.
    uint32_t GetUpdateMode(uint32_t tag) override;
    // The switchbox's texts, then everything a host card publishes; once.
    void BuildProperties() override;
    // Reads the chassis text afresh for each time it is listed (other tags are skipped) and
    // writes it; answers whether any read differed from the text read before it.
    bool UpdateAttributes(const std::vector<uint32_t>& tags) override;
    // Reads the chassis text afresh; when it differs from the text read last, writes it and
    // answers true. Needs no finished build.
    bool HasChassisChanged() override;

private:
    // The chassis text last read and written, so that each change is reported once. Replaced only
    // after the property took the text, so that a failed write is reported again next time.
    std::string m_cachedChassisText;
};

} // namespace nQvKylConfixExpert_15_0
