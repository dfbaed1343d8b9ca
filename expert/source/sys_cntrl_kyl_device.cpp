#include "sys_cntrl_kyl_device.h"

#include "confixcpp/propbag/cqv_cs_lock.h"
#include "deps/pciBrdWrapper/pci_brd_codes.h"
#include "pxidrivertools/slotpath/slot_path.h"
#include "source/kyl_attributes.h"
#include "status/plat_status.h"

#include <qvkylcfe/cxproptags.h>

#include <string>

namespace nQvKylConfixExpert_15_0 {

namespace {

constexpr const char* kIntegratedModel = "Integrated KYL";

// The bridge wrapper has one session and no lock of its own, and every system controller shares
// it: one open, lookup and close at a time, whichever item runs it.
Toolbin::CqvCS& bridgeSessionLock()
{
    static Toolbin::CqvCS lock;
    return lock;
}

// The bridge library's session for one lookup, closed however the lookup ends.
class cBridgeSession {
public:
    explicit cBridgeSession(iPciBrdWrapper_ex& bridges) : m_bridges(bridges)
    {
        m_bridges.openSession(0);
    }
    ~cBridgeSession() { static_cast<void>(m_bridges.closeSession()); }
    cBridgeSession(const cBridgeSession&) = delete;
    cBridgeSession& operator=(const cBridgeSession&) = delete;

private:
    iPciBrdWrapper_ex& m_bridges;
};

struct tBridgeAddress {
    uint8_t bus = 0;
    uint8_t device = 0;
    uint8_t function = 0;
};

tBridgeAddress bridgeAddressAt(iPciBrdWrapper_ex& bridges,
                               const nQvPxiDriverTools_1_0::cSlotPath& path)
{
    Toolbin::CqvCSLock hold(bridgeSessionLock());
    cBridgeSession session(bridges);
    // A path the library does not know yields no bridge; the address query then fails. The
    // lookup starts from the library's own "no bridge", so that an answer which writes no bridge
    // (a warning, say) never makes the expert ask about a bridge the library did not name.
    uint32_t bridge = nQvPciBrdWrapper_15_0::kInvalidBridgeHandle;
    bridges.findBridgeBySlotPath(path, bridge);
    tBridgeAddress address;
    bridges.getBridgeAddress(bridge, address.bus, address.device, address.function);
    return address;
}

} // namespace

cSysCntrlKylDevice::cSysCntrlKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                                       iPciBrdWrapper_ex& bridges)
    : iKylDevice(linkManager, handle), m_bridges(bridges)
{
}

cSysCntrlKylDevice::~cSysCntrlKylDevice() = default;

void cSysCntrlKylDevice::BuildProperties()
{
    Toolbin::CqvCSLock hold(itemLock());
    if (isBuilt()) return;
    bag().SetULong(kPropPlugInCard, 0);
    bag().SetString(kPropModel, kIntegratedModel);

    // The device's own slot path is the first entry's.
    const std::string text = readText(kKylAttrSlotPath);
    nQvPxiDriverTools_1_0::cSlotPath path;
    qverr::tPlatStatus status;
    path.fromText(text.c_str(), status);
    qverr::throwIfError(status);

    const tBridgeAddress address = bridgeAddressAt(m_bridges, path);
    bag().SetULong(kPropPciBus, address.bus);
    bag().SetULong(kPropPciDevice, address.device);
    bag().SetULong(kPropPciFunction, address.function);

    buildCommonProperties();
    markBuilt();
}

} // namespace nQvKylConfixExpert_15_0
