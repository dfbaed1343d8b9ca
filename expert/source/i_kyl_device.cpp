#include "i_kyl_device.h"

#include "confixcpp/exceptions.h"
#include "source/kyl_attributes.h"
#include "source/kyl_device_kind.h"

#include <qvkylcfe/cxproptags.h>

#include <algorithm>

namespace nQvKylConfixExpert_15_0 {

namespace {

// What every item publishes whatever its device reports.
constexpr const char* kVendorName = "Quorvix";
constexpr int32_t kDeviceClass = 4100;
constexpr uint32_t kExpertVersion = 0x1A0003; // 26.3

std::string nameOf(iKylManagerWrapper_ex& linkManager, uint32_t handle)
{
    std::string name;
    linkManager.getDeviceAttributeUTF8(handle, kKylAttrName, name);
    return name;
}

} // namespace

iKylDevice::iKylDevice(iKylManagerWrapper_ex& linkManager, uint32_t handle)
    : m_linkManager(linkManager), m_handle(handle), m_name(nameOf(linkManager, handle))
{
}

iKylDevice::~iKylDevice() = default;

uint32_t iKylDevice::GetUpdateMode(uint32_t)
{
    return confixcpp::kUpdateModeImmediate;
}

void iKylDevice::OnChanged() {}

bool iKylDevice::UpdateAttributes(const std::vector<uint32_t>&)
{
    return false;
}

CQVComPtr<IcxSysPropertyBag> iKylDevice::GetPropertyBag()
{
    return m_bag.CopyAs<IcxSysPropertyBag>();
}

std::string iKylDevice::GetName()
{
    return m_name;
}

void iKylDevice::StartDiagnostic(uint32_t)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::RunDiagnostic(uint32_t, std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::GetDiagnosticReport(std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::BeginFirmwareUpdate(std::string&, bool, uint32_t)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::UpdateFirmware(const std::string&, bool, const std::string&, IcxSysBinaryImage*,
                                bool&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::UpdateFirmware2(const std::string&, bool, const std::string&, bool&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::FirmwareCommand(const std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

void iKylDevice::GetFirmwareUpdateStatus(uint32_t&, uint32_t&, std::string&)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

bool iKylDevice::HasChassisChanged()
{
    return false;
}

void iKylDevice::RunFirmwareUpdate(bool, IcxSysBinaryImage*)
{
    CONFIXCPP_THROW(confixcpp::NotImplException);
}

std::string iKylDevice::readText(uint32_t attribute)
{
    std::string text;
    m_linkManager.getDeviceAttributeUTF8(m_handle, attribute, text);
    return text;
}

int32_t iKylDevice::readNumber(uint32_t attribute)
{
    int32_t value = 0;
    m_linkManager.getDeviceAttributeI32(m_handle, attribute, value);
    return value;
}

void iKylDevice::buildCommonProperties()
{
    m_bag.SetBool(kPropPresent, true);
    m_bag.SetString(kPropVendor, kVendorName);
    m_bag.SetULong(kPropStatus, 0);
    m_bag.SetString(kPropCardText, "");
    m_bag.SetBool(kPropEnabled, true);
    m_bag.SetLong(kPropRevision, 1);
    m_bag.SetLong(kPropDeviceClass, kDeviceClass);
    m_bag.SetULong(kPropExpertVersion, kExpertVersion);
    m_bag.SetLong(kPropInstanceCount, 1);
    m_bag.SetString(kPropComment, "");
    m_bag.SetString(kPropName, m_name);
    m_bag.SetString(kPropDisplayName, m_name);

    buildEntryList();

    const int32_t kind = readNumber(kKylAttrKind);
    m_bag.SetULong(kPropKind, isPublishedKind(kind) ? uint32_t(kind) : 0);
}

void iKylDevice::buildEntryList()
{
    // Without the extra number the entries carry their two texts only.
    const int32_t extra = readNumber(kKylAttrExtra);
    const bool numbersWanted = extra != -1;
    if (numbersWanted) m_bag.SetLong(kPropExtra, extra);

    const int32_t count = readNumber(kKylAttrListCount);
    m_bag.SetLong(kPropEntryCount, count);
    // The count comes from the link manager: the indexed tags end the list at kMaxEntryIndex
    // whatever it claims, so a huge count costs no more than the entries that fit.
    const uint32_t entries = count < 1 ? 0 : std::min(uint32_t(count), kMaxEntryIndex + 1);

    // Column by column, so that the bag takes each column's tags in ascending order: a long list
    // then costs about as much per entry as a short one.
    for (uint32_t i = 0; i < entries; ++i)
        m_bag.SetString(kPropEntrySlotPath + i, readText(kKylAttrSlotPath + i));
    for (uint32_t i = 0; i < entries; ++i)
        m_bag.SetString(kPropEntryText + i, readText(kKylAttrEntryText + i));
    if (numbersWanted) {
        for (uint32_t i = 0; i < entries; ++i)
            m_bag.SetLong(kPropEntryNumberA + i, readNumber(kKylAttrEntryNumberA + i));
        for (uint32_t i = 0; i < entries; ++i)
            m_bag.SetLong(kPropEntryNumberB + i, readNumber(kKylAttrEntryNumberB + i));
    }
    // An entry beyond the last index cannot be published: the list, and the build, fail.
    if (int64_t(count) > int64_t(entries)) CONFIXCPP_THROW(confixcpp::FailException);
}

} // namespace nQvKylConfixExpert_15_0
