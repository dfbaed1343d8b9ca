// What the device tests share: the expert's three driver wrappers over a simulated system loaded
// from a topology text, an install checker that answers what a test tells it, and a property
// bag's whole contents as a table of (tag, type, value) to compare with the table a test expects.
#pragma once

#include "confixcpp/propbag/cqv_bstr.h"
#include "confixcpp/to_result.h"
#include "deps/cabledPcieDriverWrapper/cabled_pcie_driver_wrapper.h"
#include "deps/kylManagerWrapper/kyl_manager_wrapper_internal.h"
#include "deps/pciBrdWrapper/pci_brd_wrapper_ex.h"
#include "deps/testing/simulated_system_fixture.h"
#include "qv/dsc/utf8_conversion.h"
#include "qvkylsim/control.h"
#include "source/i_kyl_device.h"
#include "source/i_tessel_install_checker.h"
#include "source/kyl_attributes.h"
#include "source/status_code_translation.h"
#include "source/testing/device_topology.h"
#include "status/exception.h"
#include "status/status.h"

#include <qvkylcfe/cxbase.h>
#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxproptags.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace devicetest {

using namespace nQvKylConfixExpert_15_0;

// ---- A bag's contents -----------------------------------------------------------------------

// One stored value: its type code and its value.
struct Property {
    uint32_t type = 0;
    std::variant<bool, int32_t, uint32_t, std::string> value;
    bool operator==(const Property&) const = default;
};

inline Property boolean(bool value)
{
    return {1, value};
}
inline Property signedLong(int32_t value)
{
    return {2, value};
}
inline Property unsignedLong(uint32_t value)
{
    return {3, value};
}
inline Property text(std::string value)
{
    return {6, std::move(value)};
}

inline std::ostream& operator<<(std::ostream& out, const Property& property)
{
    out << "type " << property.type << ", ";
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>)
                out << '"' << value << '"';
            else if constexpr (std::is_same_v<T, bool>)
                out << (value ? "true" : "false");
            else
                out << value;
        },
        property.value);
    return out;
}

using BagContents = std::map<uint32_t, Property>;

// The rows of more, added to (or replacing those of) base.
inline BagContents with(BagContents base, const BagContents& more)
{
    for (const auto& [tag, property] : more)
        base[tag] = property;
    return base;
}

// Every value of a bag, read through its interface.
inline BagContents contentsOf(IcxSysPropertyBag* bag)
{
    BagContents contents;
    IcxSysEnumPropertyTag* tags = nullptr;
    if (bag->EnumTags(&tags) != S_OK) return contents;
    for (;;) {
        uint32_t tag = 0;
        uint32_t fetched = 0;
        if (tags->Next(1, &tag, &fetched) != S_OK || fetched != 1) break;
        uint32_t type = 0;
        EXPECT_EQ(bag->GetTagType(tag, &type), S_OK) << std::hex << tag;
        Property& property = contents[tag];
        property.type = type;
        if (type == 1) {
            BOOL value = FALSE;
            EXPECT_EQ(bag->GetBool(tag, &value), S_OK);
            property.value = value != FALSE;
        } else if (type == 2) {
            int32_t value = 0;
            EXPECT_EQ(bag->GetLong(tag, &value), S_OK);
            property.value = value;
        } else if (type == 3) {
            uint32_t value = 0;
            EXPECT_EQ(bag->GetULong(tag, &value), S_OK);
            property.value = value;
        } else if (type == 6) {
            BSTR value = nullptr;
            EXPECT_EQ(bag->GetString(tag, &value), S_OK);
            const CqvBStr owned(value, true);
            property.value = qv::dsc::toUtf8(
                std::basic_string_view<OLECHAR>(owned.Get(), std::size_t(owned.Length())));
        } else {
            ADD_FAILURE() << "no device publishes type " << type << " (tag 0x" << std::hex << tag
                          << ")";
        }
    }
    tags->Release();
    return contents;
}

// What a copy of the device's bag holds now.
inline BagContents contentsOf(iKylDevice& device)
{
    const CQVComPtr<IcxSysPropertyBag> copy = device.GetPropertyBag();
    return contentsOf(copy.Get());
}

// Names every tag that is missing, unexpected or different.
inline void expectContents(const BagContents& actual, const BagContents& expected)
{
    for (const auto& [tag, property] : expected) {
        const auto found = actual.find(tag);
        if (found == actual.end())
            ADD_FAILURE() << "missing tag 0x" << std::hex << tag << " (" << property << ")";
        else if (!(found->second == property))
            ADD_FAILURE() << "tag 0x" << std::hex << tag << ": " << found->second << ", expected "
                          << property;
    }
    for (const auto& [tag, property] : actual)
        if (expected.count(tag) == 0)
            ADD_FAILURE() << "unexpected tag 0x" << std::hex << tag << " (" << property << ")";
}

// ---- What every device publishes --------------------------------------------------------------

// The constant tags, the name and the kind; the entry list comes on top.
inline BagContents commonProperties(const std::string& name, uint32_t publishedKind)
{
    return {
        {kPropPresent, boolean(true)},
        {kPropVendor, text("Quorvix")},
        {kPropStatus, unsignedLong(0)},
        {kPropCardText, text("")},
        {kPropEnabled, boolean(true)},
        {kPropRevision, signedLong(1)},
        {kPropDeviceClass, signedLong(4100)},
        {kPropExpertVersion, unsignedLong(0x1A0003)},
        {kPropInstanceCount, signedLong(1)},
        {kPropComment, text("")},
        {kPropName, text(name)},
        {kPropDisplayName, text(name)},
        {kPropKind, unsignedLong(publishedKind)},
    };
}

// What a PCI host card adds, with the PCI address as published.
inline BagContents hostCardProperties(const std::string& model, uint32_t bus, uint32_t device,
                                      uint32_t function)
{
    return {
        {kPropPlugInCard, unsignedLong(1)},
        {kPropBusType, unsignedLong(0)},
        {kPropLocationText, text("")},
        {kPropSlotNumber, signedLong(-1)},
        {kPropChassisNumber, signedLong(-1)},
        {kPropLinkWidth, signedLong(-1)},
        {kPropLinkSpeed, signedLong(-1)},
        {kPropMaxLinkWidth, signedLong(-1)},
        {kPropMaxLinkSpeed, signedLong(-1)},
        {kPropBridgeFlags, unsignedLong(0)},
        {kPropModel, text(model)},
        {kPropPciBus, unsignedLong(bus)},
        {kPropPciDevice, unsignedLong(device)},
        {kPropPciFunction, unsignedLong(function)},
    };
}

// The entry list the common build publishes from these attributes: the extra number when there
// is one, the count as reported, and the entries below it that indexed tags can carry, with their
// numbers only beside the extra number.
inline BagContents entryListProperties(const Attributes& attributes)
{
    BagContents properties;
    const int32_t extra = numberOf(attributes, kKylAttrExtra);
    if (extra != -1) properties[kPropExtra] = signedLong(extra);
    const int32_t count = numberOf(attributes, kKylAttrListCount);
    properties[kPropEntryCount] = signedLong(count);
    for (uint32_t i = 0; int64_t(i) < int64_t(count) && i <= kMaxEntryIndex; ++i) {
        properties[kPropEntrySlotPath + i] = text(textOf(attributes, kKylAttrSlotPath + i));
        properties[kPropEntryText + i] = text(textOf(attributes, kKylAttrEntryText + i));
        if (extra == -1) continue;
        properties[kPropEntryNumberA + i] =
            signedLong(numberOf(attributes, kKylAttrEntryNumberA + i));
        properties[kPropEntryNumberB + i] =
            signedLong(numberOf(attributes, kKylAttrEntryNumberB + i));
    }
    return properties;
}

// ---- The install check ------------------------------------------------------------------------

// Answers the state a test sets, and counts how often it was asked.
class FixedInstallChecker final : public iTesselInstallChecker {
public:
    explicit FixedInstallChecker(uint32_t state) noexcept : m_state(state) {}

    void answer(uint32_t state) noexcept { m_state = state; }
    int calls() const noexcept { return m_calls; }

    uint32_t getInstallState() noexcept override
    {
        ++m_calls;
        return m_state;
    }

private:
    std::atomic<uint32_t> m_state;
    std::atomic<int> m_calls{0};
};

// ---- The simulated system with the expert's wrappers over it ----------------------------------

class DeviceTest : public driver_test::SimulatedSystemTest {
protected:
    void TearDown() override
    {
        m_cabledPcie.reset();
        m_bridges.reset();
        m_linkManager.reset();
        SimulatedSystemTest::TearDown();
    }

    // Loads the topology and makes the wrappers over it, the link manager's session open, as the
    // expert has them when its items are made.
    void start(const std::string& topology)
    {
        ASSERT_EQ(qvkylsim_loadTopologyText(topology.c_str()), QVKYLSIM_OK) << topologyError();
        m_linkManager = std::make_unique<nQvKylManagerWrapper_15_0::cKylManagerWrapperInternal>();
        ASSERT_EQ(m_linkManager->initialize(), 0);
        qverr::Status status;
        m_bridges = std::make_unique<nQvPciBrdWrapper_15_0::cPciBrdWrapper_ex>(status);
        ASSERT_GE(status.code, 0) << status.terminatedText();
        m_cabledPcie = std::make_unique<cCabledPcieDriverWrapper>();
        qvkylsim_resetCallCounts();
    }

    static std::string topologyError()
    {
        char reason[512] = {};
        qvkylsim_getTopologyError(reason, sizeof reason);
        return reason;
    }

    static uint32_t deviceNamed(const char* name)
    {
        uint32_t handle = 0;
        EXPECT_EQ(qvkylsim_findDevice(name, &handle), QVKYLSIM_OK) << name;
        return handle;
    }

    static uint16_t cardAt(uint8_t bus, uint8_t device, uint8_t function)
    {
        uint16_t id = 0;
        EXPECT_EQ(qvkylsim_findCabledPcieCard(bus, device, function, &id), QVKYLSIM_OK);
        return id;
    }

    // Every link-manager attribute read since the last count reset.
    static uint64_t linkManagerReads()
    {
        return callsOf("kylManager_getDeviceAttributeI32") +
               callsOf("kylManager_getDeviceAttributeUTF8");
    }

    // The attributes of one device that the link manager was asked for since the last count
    // reset, numbers and texts, in the order they were read (the simulated system keeps the last
    // 64 reads of each kind).
    static std::vector<uint32_t> attributesReadOf(uint32_t device)
    {
        std::map<uint64_t, uint32_t> bySequence;
        for (const char* function :
             {"kylManager_getDeviceAttributeI32", "kylManager_getDeviceAttributeUTF8"}) {
            uint32_t count = 0;
            EXPECT_EQ(qvkylsim_getRecentCallCount(function, &count), QVKYLSIM_OK) << function;
            EXPECT_LT(count, uint32_t(QVKYLSIM_RECENT_CALLS)) << function << ": reads were lost";
            for (uint32_t i = 0; i < count; ++i) {
                QvKylSimCallRecord call{};
                EXPECT_EQ(qvkylsim_getRecentCall(function, i, &call), QVKYLSIM_OK) << function;
                // (session, device, attribute)
                if (call.argument[1] == device)
                    bySequence[call.sequence] = uint32_t(call.argument[2]);
            }
        }
        std::vector<uint32_t> attributes;
        for (const auto& [sequence, attribute] : bySequence)
            attributes.push_back(attribute);
        return attributes;
    }

    nQvKylManagerWrapper_15_0::cKylManagerWrapperInternal& linkManager() { return *m_linkManager; }
    nQvPciBrdWrapper_15_0::cPciBrdWrapper_ex& bridges() { return *m_bridges; }
    cCabledPcieDriverWrapper& cabledPcie() { return *m_cabledPcie; }

    FixedInstallChecker m_installChecker{kTesselMajor15OrLater};

private:
    std::unique_ptr<nQvKylManagerWrapper_15_0::cKylManagerWrapperInternal> m_linkManager;
    std::unique_ptr<nQvPciBrdWrapper_15_0::cPciBrdWrapper_ex> m_bridges;
    std::unique_ptr<cCabledPcieDriverWrapper> m_cabledPcie;
};

// What a host operation running body would answer: S_OK, or the result its guard maps the
// exception to (the expert's translation for a qverr::Exception).
template <typename Body> int32_t hostResultOf(Body&& body)
{
    try {
        body();
        return S_OK;
    } catch (const qverr::Exception& thrown) {
        return translateStatusCode(thrown.code());
    } catch (...) {
        return confixcpp::toResult(nullptr);
    }
}

} // namespace devicetest
