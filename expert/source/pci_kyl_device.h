// cPciKylDevice: a KYL host card in the host computer's PCI bus that the cabled-PCIe driver does
// not claim. It publishes the card's PCI address and fixed host-card values besides what every
// device publishes; the PCIe-KX16 and the switchbox build on it.
#pragma once

#include "source/i_kyl_device.h"
#include "source/i_tessel_install_checker.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

class cPciKylDevice : public iKylDevice {
public:
    // The install checker is the expert's and outlives the item.
    cPciKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                  iTesselInstallChecker& installChecker);
    ~cPciKylDevice() override;

    // Fills the bag once: the host-card tags, then the common ones. With platform services
    // older than major version 15 the PCI function is published as 7, whatever the card reports.
    void BuildProperties() override;

protected:
    // The host-card tags and the common ones, inside the item lock; neither tests nor sets the
    // built flag, so that a derived kind's build decides when the item is built.
    void buildHostCardProperties();

private:
    iTesselInstallChecker& m_installChecker;
};

} // namespace nQvKylConfixExpert_15_0
