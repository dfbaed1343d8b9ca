// cKylDeviceFactory: where the item cache gets its items. It lists the link manager's devices of
// the kinds the expert publishes, names each by its name attribute, and makes the device object
// of its kind for a name; a host card the cabled-PCIe driver knows becomes a PCIe-KX16.
#pragma once

#include "confixcpp/cache/item_factory.h"
#include "deps/cabledPcieDriverWrapper/i_cabled_pcie_driver_wrapper.h"
#include "deps/kylManagerWrapper/i_kyl_manager_wrapper_ex.h"
#include "deps/kylManagerWrapper/i_kyl_manager_wrapper_internal.h"
#include "deps/pciBrdWrapper/i_pci_brd_wrapper_ex.h"
#include "source/i_tessel_install_checker.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace nQvKylConfixExpert_15_0 {

using nQvKylManagerWrapper_15_0::iKylManagerWrapper_ex;
using nQvKylManagerWrapper_15_0::iKylManagerWrapperInternal;
using nQvPciBrdWrapper_15_0::iPciBrdWrapper_ex;

// Takes no lock: the item cache calls it only under its map lock. Failures are thrown as
// qverr::Exception: the link manager's own, and kKylManErrSoftwareFault for a link manager
// without its attribute face, a name the last listing did not hold, or a kind that is no longer
// published.
class cKylDeviceFactory final : public confixcpp::ItemFactory {
public:
    // None of the four is owned; all outlive the factory and every item it makes. A null one
    // throws kKylManErrInvalidParam.
    cKylDeviceFactory(iKylManagerWrapperInternal* linkManager, iPciBrdWrapper_ex* bridges,
                      iCabledPcieDriverWrapper* cabledPcie, iTesselInstallChecker* installChecker);
    ~cKylDeviceFactory() override;

    // Replaces names with the names of every published device in the link manager's order; of
    // devices sharing a name the first wins. Forgets the previous listing.
    void ListItemNames(std::vector<std::string>& names) override;

    // Replaces items with one new item per name, in the order of the names, each handle holding
    // one reference for the caller; when anything fails, items is left empty. Each host card is
    // opened at its PCI location to ask the driver whether it is a PCIe-KX16 and closed again
    // before the next name, whatever follows the open.
    void CreateItems(std::vector<confixcpp::ItemHandle>& items,
                     const std::vector<std::string>& names) override;

private:
    confixcpp::ItemHandle createHostCard(iKylManagerWrapper_ex& attributes, uint32_t handle);

    iKylManagerWrapperInternal* const m_linkManager;
    iPciBrdWrapper_ex* const m_bridges;
    iCabledPcieDriverWrapper* const m_cabledPcie;
    iTesselInstallChecker* const m_installChecker;
    // The last listing: device name to link-manager handle.
    std::map<std::string, uint32_t> m_names;
};

} // namespace nQvKylConfixExpert_15_0
