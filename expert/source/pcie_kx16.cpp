#include "pcie_kx16.h"

#include "confixcpp/binary_image_handle.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/propbag/cqv_cs_lock.h"
#include "deps/firmwareImageUtils/image_block_walk.h"
#include "deps/firmwareImageUtils/package_header.h"
#include "deps/firmwareImageUtils/version_text.h"
#include "qv/dsc/guid.h"
#include "qv/dsc/utf8_conversion.h"
#include "qvplat/quarks/elevation.h"
#include "source/cabled_pcie_attributes.h"
#include "source/device_open_guard.h"
#include "source/firmware_update_thread.h"

#include <qvkylcfe/cxproptags.h>
#include <qvkylcfe/cxresult.h>

#include <boost/make_shared.hpp>

namespace nQvKylConfixExpert_15_0 {

using namespace nQvFirmwareImageUtils_15_0;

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

void cPcieKx16::BeginFirmwareUpdate(std::string& token, bool, uint32_t)
{
    if (!IsProcessElevated()) CONFIXCPP_THROW(confixcpp::UriUnauthorizedException);
    {
        Toolbin::CqvCSLock holdState(m_stateLock);
        if (m_updateState == kFwStateUpdating || m_updateState == kFwStateSucceeded ||
            m_updateThread)
            CONFIXCPP_THROW(confixcpp::FirmwareWrongStateException);
    }
    qv::dsc::StringBase text;
    qv::dsc::GuidToString(qv::dsc::MakeGUID(), text);
    std::string issued = qv::dsc::toUtf8(text.data());
    std::string copy = issued;
    {
        Toolbin::CqvCSLock holdToken(m_tokenLock);
        m_token.swap(issued);
    }
    token.swap(copy);
}

void cPcieKx16::UpdateFirmware(const std::string& token, bool force, const std::string&,
                               IcxSysBinaryImage* image, bool& done)
{
    done = false;
    // The card's version comes from the bag, which no query may have built yet.
    BuildProperties();

    // Declared before the lock, so released after it: releasing a thread object waits for its
    // thread and drops the host's image, neither of which may happen under the state lock.
    boost::shared_ptr<cFirmwareUpdateThread> unstarted;
    // Held through every check and the thread's start, so that two requests cannot both start.
    Toolbin::CqvCSLock holdState(m_stateLock);
    const uint64_t size = acceptedImageSize(token, image);
    const uint8_t* const data = confixcpp::BinaryImageHandle(*image).GetData();

    // The whole header is checked before anything reaches the card.
    const tPackageHeaderCheck header = checkPackageHeader(data, size);
    if (!header.accepted()) CONFIXCPP_THROW(confixcpp::FirmwareBadImageException);
    const uint32_t current = parseVersion(bag().GetString(kPropFirmwareVersion));
    if (!force && header.packageVersion < current)
        CONFIXCPP_THROW(confixcpp::FirmwareOlderVersionException);
    if (!force && header.packageVersion == current) {
        done = true;
        return;
    }

    // The state changes only once a thread runs: a start that made no thread leaves the state
    // as it was, so that the host may try again.
    boost::shared_ptr<cFirmwareUpdateThread> thread =
        boost::make_shared<cFirmwareUpdateThread>(force, *image, *this);
    try {
        thread->start();
    } catch (...) {
        unstarted.swap(thread);
        throw;
    }
    m_updateThread.swap(thread);
    m_updateState = kFwStateUpdating;
}

uint64_t cPcieKx16::acceptedImageSize(const std::string& token, IcxSysBinaryImage* image)
{
    Toolbin::CqvCSLock holdToken(m_tokenLock);
    if (token.empty() || token != m_token || m_updateThread || image == nullptr)
        CONFIXCPP_THROW(confixcpp::InvalidArgException);
    const uint64_t size = confixcpp::BinaryImageHandle(*image).GetSize();
    if (size == 0) CONFIXCPP_THROW(confixcpp::InvalidArgException);
    return size;
}

void cPcieKx16::GetFirmwareUpdateStatus(uint32_t& state, uint32_t& percent, std::string&)
{
    // Released after the lock: the release waits for the thread, which has set its final state.
    boost::shared_ptr<cFirmwareUpdateThread> finished;
    uint32_t current = kFwStateIdle;
    {
        Toolbin::CqvCSLock holdState(m_stateLock);
        current = m_updateState;
        if (current != kFwStateUpdating) finished.swap(m_updateThread);
    }
    state = current;
    if (current != kFwStateUpdating) percent = kFwPercentDone;
}

void cPcieKx16::RunFirmwareUpdate(bool force, IcxSysBinaryImage* image)
{
    try {
        if (image == nullptr) CONFIXCPP_THROW(confixcpp::InvalidArgException);
        DeviceOpenGuard open(&m_cabledPcie, m_id, &m_openCount);
        const confixcpp::BinaryImageHandle package(*image);
        const uint64_t size = package.GetSize();
        const uint8_t* const data = package.GetData();
        loadImageBlocks(data, size, [&](const tImageBlock& block) {
            m_cabledPcie.loadFirmwareImage(m_id, block.target, block.version, block.bytes,
                                           block.length);
        });
        m_cabledPcie.applyFirmware(force ? 1 : 0, m_id);
        recordUpdateState(kFwStateSucceeded);
    } catch (...) {
        // Whatever failed (the package, the driver, the image object), the update ends here;
        // images already loaded into the card stay loaded.
        recordUpdateState(kFwStateFailed);
    }
}

void cPcieKx16::recordUpdateState(uint32_t state) noexcept
{
    Toolbin::CqvCSLock holdState(m_stateLock);
    m_updateState = state;
}

bool cPcieKx16::IsProcessElevated()
{
    return nQVPLAT000::quarks::isProcessElevated();
}

} // namespace nQvKylConfixExpert_15_0
