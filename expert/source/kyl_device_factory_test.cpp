// The device factory: which devices it lists and under which names, which device object it makes
// for each kind, how it tells a PCIe-KX16 from a plain host card, and that a card it opened is
// closed again whatever happens after the open.
#include "source/kyl_device_factory.h"

#include "deps/kylManagerWrapper/kyl_manager_codes.h"
#include "deps/testing/driver_status_expectations.h"
#include "failing_allocator.h"
#include "qvdrivers/qvcpcie.h"
#include "source/kyl_attributes.h"
#include "source/pci_kyl_device.h"
#include "source/pcie_kx16.h"
#include "source/switchbox_kyl_device.h"
#include "source/sys_cntrl_kyl_device.h"
#include "source/testing/device_test_support.h"

#include <qvkylcfe/cxresult.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

namespace devicetest {
namespace {

using Names = std::vector<std::string>;
using nQvKylManagerWrapper_15_0::kKylManErrInvalidParam;
using nQvKylManagerWrapper_15_0::kKylManErrSoftwareFault;

constexpr const char* kOpenByLocation = "CabledPcie_OpenDeviceByPciLocation";
constexpr const char* kCloseCard = "CabledPcie_CloseDevice";

// One device of each published kind, a card the driver serves and one it does not, a device of
// an unpublished kind, one without a kind, and a second device named like the first.
const char* const kTopology = R"({"devices": [
    {"kind": 10, "name": "KX16-0", "attributes": {"0x2006C00": "first",
        "0x1006800": 3, "0x1006900": 4, "0x1006A00": 1}},
    {"kind": 2, "name": "Repeater-0"},
    {"kind": 11, "name": "HostCard-1", "attributes": {"0x1006800": 5, "0x1006900": 0,
        "0x1006A00": 0}},
    {"name": "NoKind-0"},
    {"kind": 12, "name": "Switchbox-0", "attributes": {"0x2006D00": "Chassis 1"}},
    {"kind": 1, "name": "SystemController-0", "attributes": {"0x2006700": "MR00:1C,00"}},
    {"kind": 11, "name": "KX16-0", "attributes": {"0x2006C00": "second"}},
    {"kind": 11, "name": "Unaddressed-0", "attributes": {"0x1006900": 0, "0x1006A00": 0}}],
  "bridges": [{"slotPath": "MR00:1C,00", "bus": 28, "device": 0, "function": 0}],
  "cabledPcieCards": [{"id": 23, "bus": 3, "device": 4, "function": 1, "attributes": {
                          "0x10000200": "S/N 23", "0x10000300": "x16", "0x10000400": "26.3.0f1"}},
                      {"id": 24, "bus": 255, "device": 0, "function": 0}]})";

const Names kListed = {"KX16-0", "HostCard-1", "Switchbox-0", "SystemController-0",
                       "Unaddressed-0"};

// A link manager that lists devices but offers no attribute reads, as a wrapper built without
// them would.
class ListingOnlyLinkManager final : public iKylManagerWrapperInternal {
public:
    explicit ListingOnlyLinkManager(iKylManagerWrapperInternal& lister) : m_lister(lister) {}
    void getDeviceHandles(std::vector<uint32_t>& handles) override
    {
        m_lister.getDeviceHandles(handles);
    }

private:
    iKylManagerWrapperInternal& m_lister;
};

class DeviceFactoryTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        start(kTopology);
        m_factory = std::make_unique<cKylDeviceFactory>(&linkManager(), &bridges(), &cabledPcie(),
                                                        &m_installChecker);
    }

    Names listed()
    {
        Names names{"left over"};
        m_factory->ListItemNames(names);
        return names;
    }

    std::vector<confixcpp::ItemHandle> created(const Names& names)
    {
        std::vector<confixcpp::ItemHandle> items;
        m_factory->CreateItems(items, names);
        return items;
    }

    // The one item made for a name of the listing.
    confixcpp::ItemHandle createdOne(const std::string& name)
    {
        listed();
        std::vector<confixcpp::ItemHandle> items = created({name});
        EXPECT_EQ(items.size(), 1u);
        return items.empty() ? confixcpp::ItemHandle() : items.front();
    }

    static void expectNoCardOpen() { EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u); }

    std::unique_ptr<cKylDeviceFactory> m_factory;
};

TEST_F(DeviceFactoryTest, EachOfTheFourCollaboratorsIsRequired)
{
    FixedInstallChecker checker(kTesselMajor15OrLater);
    struct Case {
        const char* what;
        iKylManagerWrapperInternal* linkManager;
        iPciBrdWrapper_ex* bridges;
        iCabledPcieDriverWrapper* cabledPcie;
        iTesselInstallChecker* installChecker;
    };
    const Case kCases[] = {
        {"link manager", nullptr, &bridges(), &cabledPcie(), &checker},
        {"bridges", &linkManager(), nullptr, &cabledPcie(), &checker},
        {"cabled PCIe", &linkManager(), &bridges(), nullptr, &checker},
        {"install checker", &linkManager(), &bridges(), &cabledPcie(), nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const driver_test::Json site = driver_test::thrownStatus(
            [&] { cKylDeviceFactory(c.linkManager, c.bridges, c.cabledPcie, c.installChecker); },
            kKylManErrInvalidParam);
        driver_test::expectSite(site, "kKylManErrInvalidParam");
        EXPECT_EQ(translateStatusCode(kKylManErrInvalidParam), E_INVALIDARG);
    }
}

// Published kinds only, in the link manager's order; of two devices with one name the first.
TEST_F(DeviceFactoryTest, ListsThePublishedDevicesOncePerName)
{
    EXPECT_EQ(listed(), kListed);
    const confixcpp::ItemHandle item = createdOne("KX16-0");
    item->BuildProperties();
    EXPECT_EQ(contentsOf(static_cast<iKylDevice&>(*item)).at(kPropModel), text("first"));
}

// The kind decides whether a device is listed before anything else of it is read: a device of a
// kind that is not published is never asked its name, so one that cannot tell it fails nothing.
TEST_F(DeviceFactoryTest, TheKindIsReadFirstAndOnlyDevicesOfPublishedKindsAreAskedTheirName)
{
    std::vector<uint32_t> handles;
    linkManager().getDeviceHandles(handles);
    // The topology's devices in order; the second and the fourth are not published.
    const bool kPublished[] = {true, false, true, false, true, true, true, true};
    ASSERT_EQ(handles.size(), std::size(kPublished));
    qvkylsim_resetCallCounts();
    EXPECT_EQ(listed(), kListed);
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const std::vector<uint32_t> expected =
            kPublished[i] ? std::vector<uint32_t>{kKylAttrKind, kKylAttrName}
                          : std::vector<uint32_t>{kKylAttrKind};
        EXPECT_EQ(attributesReadOf(handles[i]), expected) << "device " << i;
    }

    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (kPublished[i]) continue;
        QvKylSimArgumentMatch match{};
        match.mask = 1u << 1; // (session, device, attribute)
        match.value[1] = handles[i];
        ASSERT_EQ(qvkylsim_injectStatusWhere("kylManager_getDeviceAttributeUTF8", &match,
                                             qvkylmgr_api::kKylManErrInternal, 0, QVKYLSIM_ALWAYS),
                  QVKYLSIM_OK);
    }
    EXPECT_EQ(listed(), kListed);
}

TEST_F(DeviceFactoryTest, EachKindBecomesItsDeviceClass)
{
    listed();
    const std::vector<confixcpp::ItemHandle> items = created(kListed);
    ASSERT_EQ(items.size(), kListed.size());
    struct Expected {
        const char* name;
        const std::type_info& type;
    };
    const Expected kExpected[] = {
        {"KX16-0", typeid(cPcieKx16)},
        {"HostCard-1", typeid(cPciKylDevice)}, // the driver serves no card at 05:00.0
        {"Switchbox-0", typeid(cSwitchboxKylDevice)},
        {"SystemController-0", typeid(cSysCntrlKylDevice)},
        {"Unaddressed-0", typeid(cPcieKx16)}, // no bus: opened at FF:00.0, where there is a card
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->GetName(), kExpected[i].name);
        const confixcpp::Item& item = *items[i];
        EXPECT_EQ(typeid(item), kExpected[i].type) << kExpected[i].name;
        EXPECT_EQ(items[i].helper()->AddRef(), 2u) << "one reference for the caller";
        items[i].helper()->Release();
    }
    EXPECT_EQ(static_cast<cPcieKx16&>(*items[0]).deviceIdentifier(), 23u);
    EXPECT_EQ(static_cast<cPcieKx16&>(*items[4]).deviceIdentifier(), 24u);
    expectNoCardOpen();
}

// The type of the one item made.
const std::type_info& typeOf(const std::vector<confixcpp::ItemHandle>& items, std::size_t index)
{
    const confixcpp::Item& item = *items.at(index);
    return typeid(item);
}

// The factory opens each host card once, at its PCI location, and closes it before the next.
TEST_F(DeviceFactoryTest, EachHostCardIsOpenedOnceAndClosedAgain)
{
    listed();
    qvkylsim_resetCallCounts();
    static_cast<void>(created({"KX16-0"}));
    EXPECT_EQ(callsOf(kOpenByLocation), 1u);
    EXPECT_EQ(callsOf(kCloseCard), 1u);
    expectNoCardOpen();

    qvkylsim_resetCallCounts();
    static_cast<void>(created({"HostCard-1"}));
    EXPECT_EQ(callsOf(kOpenByLocation), 1u);
    EXPECT_EQ(callsOf(kCloseCard), 0u) << "a card the driver does not serve was never open";
}

// A card's location the driver rejects makes a plain host card, whichever of the factory's card
// steps reported it; any other failure fails the whole call.
TEST_F(DeviceFactoryTest, OnlyNoDeviceMakesAPlainHostCard)
{
    listed();
    injectOnce(kOpenByLocation, qvcpcie_api::kCabledPcieErrNoDevice);
    std::vector<confixcpp::ItemHandle> items = created({"KX16-0"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(typeOf(items, 0), typeid(cPciKylDevice));

    // A close that reports the code once the card's item is made changes nothing (the driver
    // then keeps the card open: that is the driver's business).
    injectOnce(kCloseCard, qvcpcie_api::kCabledPcieErrNoDevice);
    items = created({"KX16-0", "Switchbox-0"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(typeOf(items, 0), typeid(cPcieKx16));
    EXPECT_EQ(items[1]->GetName(), "Switchbox-0");
    EXPECT_EQ(callsOf(kOpenByLocation), callsOf(kCloseCard) + 1) << "the first was no card";

    injectOnce(kOpenByLocation, qvcpcie_api::kCabledPcieErrInvalidSession);
    items = created({"Switchbox-0"});
    driver_test::expectThrows(
        [&] {
            m_factory->CreateItems(items, {"Switchbox-0", "KX16-0"});
        },
        qvcpcie_api::kCabledPcieErrInvalidSession, "l_Result");
    EXPECT_TRUE(items.empty()) << "nothing of a failed call is kept";
}

// Whatever fails between the open of a card and its close, the card ends closed and no item is
// handed out.
TEST_F(DeviceFactoryTest, ACardOpenedForCreationIsClosedWhateverFollows)
{
    listed();
    std::vector<confixcpp::ItemHandle> items = created({"Switchbox-0"});
    // The card's name is the one text read after the open.
    injectOnce("kylManager_getDeviceAttributeUTF8", qvkylmgr_api::kKylManErrInternal);
    driver_test::expectThrows([&] { m_factory->CreateItems(items, {"KX16-0"}); },
                              qvkylmgr_api::kKylManErrInternal, "l_MacroStatus");
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(callsOf(kOpenByLocation), callsOf(kCloseCard));
    expectNoCardOpen();

    // Running out of memory anywhere, before or after an open.
    HRESULT result = S_OK;
    const long runs = qvtest::forEachAllocationFailure(
        [&] { result = hostResultOf([&] { m_factory->CreateItems(items, kListed); }); },
        [&](bool refused) {
            EXPECT_EQ(result, refused ? E_OUTOFMEMORY : S_OK);
            EXPECT_EQ(items.size(), refused ? 0u : kListed.size());
            expectNoCardOpen();
        });
    EXPECT_GT(runs, 10);
}

TEST_F(DeviceFactoryTest, ANameTheLastListingDidNotHoldIsAFault)
{
    listed();
    for (const Names& names : {Names{"Repeater-0"}, Names{"KX16-0", "NoKind-0"},
                               Names{"HostCard-1", "Nowhere", "Switchbox-0"}}) {
        std::vector<confixcpp::ItemHandle> items = created({"Switchbox-0"});
        const driver_test::Json site = driver_test::thrownStatus(
            [&] { m_factory->CreateItems(items, names); }, kKylManErrSoftwareFault);
        driver_test::expectSite(site, "kKylManErrSoftwareFault");
        EXPECT_TRUE(items.empty());
    }
    expectNoCardOpen();
    EXPECT_EQ(translateStatusCode(kKylManErrSoftwareFault), E_FAIL);
}

// Each listing forgets the one before: a link manager without devices leaves nothing to create.
TEST_F(DeviceFactoryTest, AnEmptyLinkManagerListsNothingAndForgetsTheLastListing)
{
    listed();
    ASSERT_EQ(qvkylsim_loadTopologyText(R"({"devices": []})"), QVKYLSIM_OK);
    EXPECT_EQ(listed(), Names{});
    driver_test::expectThrows([&] { static_cast<void>(created({"Switchbox-0"})); },
                              kKylManErrSoftwareFault, "kKylManErrSoftwareFault");
}

// The kind is read again when the item is made: a device that changed its kind since the
// listing becomes the device of its new kind, or a fault when its kind is no longer published.
TEST_F(DeviceFactoryTest, AKindThatChangedSinceTheListing)
{
    listed();
    const uint32_t handle = deviceNamed("Switchbox-0");
    ASSERT_EQ(qvkylsim_setDeviceAttributeI32(handle, kKylAttrKind, 1), QVKYLSIM_OK);
    std::vector<confixcpp::ItemHandle> items = created({"Switchbox-0"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(typeOf(items, 0), typeid(cSysCntrlKylDevice));

    for (const int32_t kind : {2, 0, -1}) {
        if (kind == -1) {
            ASSERT_EQ(qvkylsim_removeDeviceAttribute(handle, kKylAttrKind), QVKYLSIM_OK);
        } else {
            ASSERT_EQ(qvkylsim_setDeviceAttributeI32(handle, kKylAttrKind, kind), QVKYLSIM_OK);
        }
        driver_test::expectThrows([&] { m_factory->CreateItems(items, {"Switchbox-0"}); },
                                  kKylManErrSoftwareFault, "kKylManErrSoftwareFault");
        EXPECT_TRUE(items.empty()) << kind;
    }
}

TEST_F(DeviceFactoryTest, ALinkManagerFailureLeavesTheCall)
{
    injectOnce("kylManager_getDeviceHandles", qvkylmgr_api::kKylManErrInternal, 1);
    Names names{"kept?"};
    driver_test::expectThrows([&] { m_factory->ListItemNames(names); },
                              qvkylmgr_api::kKylManErrInternal, "l_Status");
    // A listing that fails part-way keeps the names read before the failure.
    injectOnce("kylManager_getDeviceAttributeI32", qvkylmgr_api::kKylManErrInternal, 2);
    driver_test::expectThrows([&] { m_factory->ListItemNames(names); },
                              qvkylmgr_api::kKylManErrInternal, "l_MacroStatus");
    EXPECT_EQ(names, Names{"KX16-0"});
    EXPECT_EQ(created({"KX16-0"}).size(), 1u);
}

TEST_F(DeviceFactoryTest, ALinkManagerWithoutItsAttributeFaceIsAFault)
{
    ListingOnlyLinkManager listingOnly(linkManager());
    cKylDeviceFactory factory(&listingOnly, &bridges(), &cabledPcie(), &m_installChecker);
    Names names;
    driver_test::expectThrows([&] { factory.ListItemNames(names); }, kKylManErrSoftwareFault,
                              "kKylManErrSoftwareFault");
    std::vector<confixcpp::ItemHandle> items;
    driver_test::expectThrows([&] { factory.CreateItems(items, {"KX16-0"}); },
                              kKylManErrSoftwareFault, "kKylManErrSoftwareFault");
    // Nothing to read, nothing to fault.
    ASSERT_EQ(qvkylsim_loadTopologyText(R"({"devices": []})"), QVKYLSIM_OK);
    factory.ListItemNames(names);
    EXPECT_TRUE(names.empty());
    factory.CreateItems(items, {});
    EXPECT_TRUE(items.empty());
}

} // namespace
} // namespace devicetest
