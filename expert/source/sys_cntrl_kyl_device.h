// cSysCntrlKylDevice: the system-controller end of a KYL link, built into a chassis's system
// controller. The link manager gives its slot path, and the bridge library tells which bridge
// sits there and what that bridge's PCI address is.
#pragma once

#include "deps/pciBrdWrapper/i_pci_brd_wrapper_ex.h"
#include "source/i_kyl_device.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0 {

using nQvPciBrdWrapper_15_0::iPciBrdWrapper_ex;

class cSysCntrlKylDevice final : public iKylDevice {
public:
    // The bridge wrapper is the expert's, shared by every system controller, and outlives the
    // item.
    cSysCntrlKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                       iPciBrdWrapper_ex& bridges);
    ~cSysCntrlKylDevice() override;

    // Fills the bag once: a fixed description, the PCI address of the bridge at the device's
    // slot path, then the common tags. A slot path that does not parse is thrown as its parse
    // status (kToolsErrInvalidData for a malformed hop); one the bridge library does not know
    // fails at the address query.
    void BuildProperties() override;

private:
    iPciBrdWrapper_ex& m_bridges;
};

} // namespace nQvKylConfixExpert_15_0
