#include "pcie_kx16.h"

#include "confixcpp/exceptions.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "qvplat/quarks/elevation.h"
#include "source/cabled_pcie_attributes.h"
#include "source/device_open_guard.h"

#include <qvkylcfe/cxproptags.h>
#include <qvkylcfe/cxresult.h>

namespace nQvKylConfixExpert_15_0 {

namespace {

// The card's update is run by the firmware update thread.
constexpr uint32_t kFirmwareUpdateKind = 1;

} // namespace

cPcieKx16::cPcieKx16(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                     iTesselInstallChecker& installChecker, iCabledPcieDriverWrapper& cabledPcie,
                     uint16_t id)
    : cPciKylDevice(linkManager, handle, installChecker), m_cabledPcie(cabledPcie), m_id(id)
{
}

cPcieKx16::~cPcieKx16()
{
    // The update thread uses this item until it ends, so it goes first.
    m_updateThread.reset();
}

void cPcieKx16::BuildProperties()
{
    Toolbin::CqvCSLock hold(itemLock());
    if (isBuilt()) return;
    buildHostCardProperties();

    // Built is set only after the card's own texts are in: a failure here builds again next time.
    DeviceOpenGuard open(&m_cabledPcie, m_id, &m_openCount);
    std::string textA;
    std::string version;
    std::string textB;
    m_cabledPcie.getAttributeUTF8(m_id, kCabledAttrTextA, textA);
    m_cabledPcie.getAttributeUTF8(m_id, kCabledAttrFirmwareVersion, version);
    m_cabledPcie.getAttributeUTF8(m_id, kCabledAttrTextB, textB);
    bag().SetString(kPropCardText, textA);
    bag().SetString(kPropFirmwareVersion, version);
    bag().SetString(kPropCardDetailText, textB);
    bag().SetULong(kPropFirmwareUpdateKind, kFirmwareUpdateKind);
    bag().SetBool(kPropFirmwareUpdatable, true);
    markBuilt();
}

void cPcieKx16::RunDiagnostic(uint32_t flag, std::string&)
{
    if (flag != 0) CONFIXCPP_THROW_RESULT(CX_E_DIAG_UNSUPPORTED);
    std::string text;
    {
        DeviceOpenGuard open(&m_cabledPcie, m_id, &m_openCount);
        m_cabledPcie.getAttributeUTF8(m_id, kCabledAttrTextA, text);
    }
    if (text.empty()) CONFIXCPP_THROW(confixcpp::FailException);
}

bool cPcieKx16::IsProcessElevated()
{
    return nQVPLAT000::quarks::isProcessElevated();
}

} // namespace nQvKylConfixExpert_15_0
