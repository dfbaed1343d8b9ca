// What every device shares, seen through a plain host card (and, where the kind matters, every
// kind): the name, the common tags with the entry list, the build that runs once, the operations
// most devices do not support, and the counted handle that holds an item.
#include "source/i_kyl_device.h"

#include "confixcpp/exceptions.h"
#include "confixcpp/item/item_handle.h"
#include "deps/testing/driver_status_expectations.h"
#include "failing_allocator.h"
#include "qv/dsc/exception.h"
#include "source/kyl_attributes.h"
#include "source/pci_kyl_device.h"
#include "source/pcie_kx16.h"
#include "source/switchbox_kyl_device.h"
#include "source/sys_cntrl_kyl_device.h"
#include "source/testing/device_test_support.h"

#include <qvkylcfe/cxresult.h>

#include <watchdog.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace devicetest {
namespace {

// A plain host card with a two-entry list, and the attributes it was given.
const Attributes kHostCard = {
    {kKylAttrKind, 11},
    {kKylAttrName, "HostCard-3"},
    {kKylAttrHostText, "QV PCIe-HC8"},
    {kKylAttrPciBus, 5},
    {kKylAttrPciDevice, 4},
    {kKylAttrPciFunction, 2},
    {kKylAttrExtra, 9},
    {kKylAttrListCount, 2},
    {kKylAttrSlotPath, "MR00:02,00"},
    {kKylAttrEntryText, "Port 0"},
    {kKylAttrEntryNumberA, 16},
    {kKylAttrEntryNumberB, 3},
    {kKylAttrSlotPath + 1, "MR00:02,01"},
    {kKylAttrEntryText + 1, "Port 1"},
    {kKylAttrEntryNumberA + 1, 8},
    {kKylAttrEntryNumberB + 1, -5},
};

// Fixture for tests over a simulated topology that holds a single device. It makes plain host
// cards and computes the bag such a card should publish from the same attributes the topology was
// given, so a test that changes an attribute changes its expectation with it.
class DeviceBaseTest : public DeviceTest {
protected:
    void startWith(const Attributes& device) { start(topologyJson({deviceJson(device)})); }

    // The returned handle owns the item. Making it already costs one text read, the name in the
    // iKylDevice constructor, so a test that counts only the reads of a build resets the counts
    // after this call.
    confixcpp::ItemHandle hostCard(const char* name)
    {
        return confixcpp::makeItemHandle<cPciKylDevice>(linkManager(), deviceNamed(name),
                                                        m_installChecker);
    }

    // The bag a plain host card with these attributes publishes once built.
    static BagContents builtHostCard(const Attributes& attributes)
    {
        // The expectation joins three parts: the tags common to the kinds, the host card's own
        // text and PCI numbers, and the entry list.
        return with(with(commonProperties(textOf(attributes, kKylAttrName),
                                          uint32_t(numberOf(attributes, kKylAttrKind))),
                         hostCardProperties(textOf(attributes, kKylAttrHostText),
                                            uint32_t(numberOf(attributes, kKylAttrPciBus)),
                                            uint32_t(numberOf(attributes, kKylAttrPciDevice)),
                                            uint32_t(numberOf(attributes, kKylAttrPciFunction)))),
                    entryListProperties(attributes));
    }
};

TEST_F(DeviceBaseTest, TheNameIsReadOnceWhenTheItemIsMade)
{
    startWith(kHostCard);
    const confixcpp::ItemHandle item = hostCard("HostCard-3");
    // The single text read is the constructor's; nothing else of the item is read before its first
    // build.
    EXPECT_EQ(callsOf("kylManager_getDeviceAttributeUTF8"), 1u);
    // Renaming the simulated device after the item was made shows whether anything reads the name
    // again. The item keeps its own constant copy, and the build below writes that copy to the
    // bag.
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(deviceNamed("HostCard-3"), kKylAttrName, "Renamed"),
              QVKYLSIM_OK);
    EXPECT_EQ(item->GetName(), "HostCard-3") << "the name never changes";
    item->BuildProperties();
    EXPECT_EQ(contentsOf(static_cast<iKylDevice&>(*item)).at(kPropName), text("HostCard-3"));
}

TEST_F(DeviceBaseTest, ADeviceWithoutANameIsNamedByTheUnavailableText)
{
    start(topologyJson({}));
    uint32_t handle = 0;
    // A null name leaves the device without the attribute, which then reads as "_". The handle
    // comes straight from this call, because there is no name to look the device up by.
    ASSERT_EQ(qvkylsim_addDevice(11, nullptr, &handle), QVKYLSIM_OK);
    cPciKylDevice device(linkManager(), handle, m_installChecker);
    EXPECT_EQ(device.GetName(), "_");
    device.BuildProperties();
    const BagContents bag = contentsOf(device);
    EXPECT_EQ(bag.at(kPropName), text("_"));
    EXPECT_EQ(bag.at(kPropDisplayName), text("_"));
}

// A text the link manager leaves without its NUL ends with the link manager's buffer.
TEST_F(DeviceBaseTest, ANameWithoutItsNulEndsWithTheBuffer)
{
    startWith(kHostCard);
    // The fault is injected before the item is made, so that it hits the constructor's name read.
    injectFaultOnce("kylManager_getDeviceAttributeUTF8", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0);
    cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
    // "HostCard-3" has 10 characters, so 246 filler characters follow it and the name is exactly
    // 256 long. Reading past the buffer would give a longer text.
    EXPECT_EQ(device.GetName(), "HostCard-3" + std::string(256 - 10, '#'));
    device.BuildProperties();
    EXPECT_EQ(contentsOf(device).at(kPropName), text(device.GetName()));
}

// Text that is not UTF-8 cannot become host text: the build fails clearly and stays unbuilt.
TEST_F(DeviceBaseTest, AHostTextThatIsNotUtf8FailsTheBuild)
{
    startWith(kHostCard);
    const uint32_t handle = deviceNamed("HostCard-3");
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(handle, kKylAttrHostText, "QV \xff\xfe"),
              QVKYLSIM_OK);
    cPciKylDevice device(linkManager(), handle, m_installChecker);
    // Making the item succeeded because its name is valid; only the host text fails, when the
    // build has to turn it into host text. The failure leaves the built flag unset, so the next
    // call tries again instead of returning at once.
    EXPECT_THROW(device.BuildProperties(), qv::dsc::exception::InvalidSequence);
    EXPECT_EQ(hostResultOf([&] { device.BuildProperties(); }), E_FAIL) << "built again, failed";
    // With the text repaired the same item completes, which shows that two failed builds left
    // nothing in the bag that spoils a later one.
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(handle, kKylAttrHostText, "QV PCIe-HC8"),
              QVKYLSIM_OK);
    device.BuildProperties();
    expectContents(contentsOf(device), builtHostCard(kHostCard));
}

// The entry list at its limits: the indexed tags end it at kMaxEntryIndex whatever the count
// says, and reading stops there.
TEST_F(DeviceBaseTest, TheEntryListFromNoneToMoreThanTheTagsAllow)
{
    // The count is what the device claims, while filled is the number of entries that really have
    // attributes. They differ in the last case, where the claim is far larger than anything the
    // simulated device holds.
    struct Case {
        const char* what;
        int64_t count;
        uint32_t filled;
        bool withExtra;
        bool fails;
    };
    // The two neighbouring cases pin the limit: 4095 entries have indexes 0 to 4094 and fit, so
    // kMaxEntryIndex is 4094, and a count of 4096 would need index 4095 and fails.
    const Case kCases[] = {
        {"no entries", 0, 0, true, false},
        {"a negative count: no entries", -5, 0, true, false},
        {"three with their numbers", 3, 3, true, false},
        {"three without the extra number: no numbers", 3, 3, false, false},
        {"as many as the tags allow", 4095, 4095, true, false},
        {"one more than the tags allow", 4096, 4096, true, true},
        {"a count far beyond the link manager's attributes", 0x7FFFFFFF, 4096, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Attributes attributes = merged(entryListAttributes(c.count, c.filled, c.withExtra),
                                             {{kKylAttrKind, 11},
                                              {kKylAttrName, "Entries"},
                                              {kKylAttrHostText, "QV PCIe-HC8"},
                                              {kKylAttrPciBus, 5},
                                              {kKylAttrPciDevice, 0},
                                              {kKylAttrPciFunction, 0}});
        startWith(attributes);
        cPciKylDevice device(linkManager(), deviceNamed("Entries"), m_installChecker);
        BagContents expected = builtHostCard(attributes);
        if (!c.fails) {
            device.BuildProperties();
            expectContents(contentsOf(device), expected);
            continue;
        }
        // Entries 0 to kMaxEntryIndex are written, then the next index fails the build before
        // the kind is read; each try reads no more than the entries that fit.
        qvkylsim_resetCallCounts();
        EXPECT_THROW(device.BuildProperties(), confixcpp::FailException);
        const uint64_t reads = linkManagerReads();
        // With the extra number present an entry costs four reads, so 4095 entries cost 16380. The
        // bound of 16400 leaves 20 for the reads outside the list, and it holds for the count of
        // 0x7FFFFFFF too.
        EXPECT_LT(reads, 4u * 4096 + 16);
        // buildCommonProperties reads and writes the kind after the entry list, so a list that
        // throws leaves this tag out. The tags written before the throw stay in the bag, the
        // claimed count among them.
        expected.erase(kPropKind);
        expectContents(contentsOf(device), expected);
        EXPECT_THROW(device.BuildProperties(), confixcpp::FailException);
        // Exactly twice the reads means the second try resumed nothing from the first and stopped
        // at the same place.
        EXPECT_EQ(linkManagerReads(), 2 * reads) << "the next query builds again, all of it";
    }
}

TEST_F(DeviceBaseTest, AnUnavailableCountPublishesMinusOneAndNoEntry)
{
    Attributes attributes = kHostCard;
    attributes.erase(kKylAttrListCount);
    startWith(attributes);
    cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
    device.BuildProperties();
    const BagContents bag = contentsOf(device);
    // The missing count reads as -1 and is published unchanged, while the loops treat a count
    // below 1 as no entries. The tags of entry 0 are therefore absent, although the device still
    // has attributes for that entry.
    EXPECT_EQ(bag.at(kPropEntryCount), signedLong(-1));
    EXPECT_EQ(bag.count(kPropEntrySlotPath), 0u);
    EXPECT_EQ(bag.count(kPropEntryText), 0u);
}

// The kind is published as read when the expert publishes devices of that kind, else as 0.
TEST_F(DeviceBaseTest, OnlyPublishedKindsArePublishedAsTheyAre)
{
    struct Case {
        const char* what;
        int64_t kind; // -1: the attribute is missing
        uint32_t published;
    };
    // The cases cover the four published kinds, a neighbour on either side of the range 10 to 12
    // or 1, and values that are no kind. A negative kind must become 0: cast directly, -7 would be
    // published as 4294967289.
    const Case kCases[] = {
        {"system controller", 1, 1}, {"host card", 10, 10},  {"other host card", 11, 11},
        {"switchbox", 12, 12},       {"kind 2", 2, 0},       {"kind 13", 13, 0},
        {"negative", -7, 0},         {"unavailable", -1, 0},
    };
    for (const Case& c : kCases) {
        Attributes attributes = kHostCard;
        if (c.kind == -1)
            attributes.erase(kKylAttrKind);
        else
            attributes[kKylAttrKind] = c.kind;
        startWith(attributes);
        // The item is a plain host card in each case, so only the attribute's value can change the
        // published kind.
        cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
        device.BuildProperties();
        EXPECT_EQ(contentsOf(device).at(kPropKind), unsignedLong(c.published)) << c.what;
    }
}

TEST_F(DeviceBaseTest, ASecondBuildReadsNothing)
{
    startWith(kHostCard);
    cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
    device.BuildProperties();
    const uint64_t reads = linkManagerReads();
    // The install checker is counted beside the link manager, since a second build that asked it
    // again would not show in the read counts.
    const int checks = m_installChecker.calls();
    device.BuildProperties();
    EXPECT_EQ(linkManagerReads(), reads);
    EXPECT_EQ(m_installChecker.calls(), checks);
    expectContents(contentsOf(device), builtHostCard(kHostCard));
}

// Whichever read fails, the item stays unbuilt with what it wrote so far, and the next query
// builds the whole bag.
TEST_F(DeviceBaseTest, ABuildThatFailsAtAnyReadSucceedsOnTheNextQuery)
{
    startWith(kHostCard);
    const uint32_t handle = deviceNamed("HostCard-3");
    // A clean build first counts the reads of both functions, and these totals bound the loops
    // below. The name read is left out because the counts are reset after the item is made.
    uint64_t reads[2] = {};
    {
        cPciKylDevice device(linkManager(), handle, m_installChecker);
        qvkylsim_resetCallCounts();
        device.BuildProperties();
        reads[0] = callsOf("kylManager_getDeviceAttributeI32");
        reads[1] = callsOf("kylManager_getDeviceAttributeUTF8");
    }
    const char* const kReads[] = {"kylManager_getDeviceAttributeI32",
                                  "kylManager_getDeviceAttributeUTF8"};
    for (int function = 0; function < 2; ++function) {
        for (uint32_t skip = 0; skip < reads[function]; ++skip) {
            SCOPED_TRACE(std::string(kReads[function]) + " after " + std::to_string(skip));
            cPciKylDevice device(linkManager(), handle, m_installChecker);
            // Injected after the item is made, so the name read does not use up the fault. A skip
            // of 0 fails the first read of that function in the build, and the highest skip fails
            // its last one.
            injectOnce(kReads[function], qvkylmgr_api::kKylManErrInternal, skip);
            driver_test::expectThrows([&] { device.BuildProperties(); },
                                      qvkylmgr_api::kKylManErrInternal, "l_MacroStatus");
            // Even a failure at the very last read leaves the bag short, because the value that
            // was read is written only after the read returns. The one-time fault is then spent,
            // and the next build runs through.
            EXPECT_LT(contentsOf(device).size(), builtHostCard(kHostCard).size());
            device.BuildProperties();
            expectContents(contentsOf(device), builtHostCard(kHostCard));
        }
    }
}

// Running out of memory anywhere, in the item's making or its build, leaves nothing behind and
// answers E_OUTOFMEMORY; the next try that has memory builds everything.
TEST_F(DeviceBaseTest, RunningOutOfMemoryAnswersOutOfMemory)
{
    startWith(kHostCard);
    const uint32_t handle = deviceNamed("HostCard-3");
    std::unique_ptr<cPciKylDevice> device;
    HRESULT result = S_OK;
    const long runs = qvtest::forEachAllocationFailure(
        [&] {
            // Drops the item of the previous run first, so that a run whose making is refused ends
            // with no item instead of an old one.
            device.reset();
            result = hostResultOf([&] {
                device = std::make_unique<cPciKylDevice>(linkManager(), handle, m_installChecker);
                device->BuildProperties();
            });
        },
        [&](bool refused) { EXPECT_EQ(result, refused ? E_OUTOFMEMORY : S_OK); });
    // The lower limit guards the test itself: a few runs only would mean that the refusals did not
    // reach into the build. The item checked afterwards comes from the last run, so that run must
    // have had its memory.
    EXPECT_GT(runs, 100) << "every allocation of the making and the build was refused once";
    ASSERT_NE(device, nullptr);
    expectContents(contentsOf(*device), builtHostCard(kHostCard));
}

// Several threads asking for one item's properties at once fill its bag once.
TEST_F(DeviceBaseTest, ThreadsBuildingOneItemAtOnceBuildItOnce)
{
    startWith(kHostCard);
    uint64_t oneBuild = 0;
    {
        cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
        qvkylsim_resetCallCounts();
        device.BuildProperties();
        // The reads of one undisturbed build are the measure for the rounds below. Threads that
        // built twice would read more than this, even if the bag ended up the same.
        oneBuild = linkManagerReads();
    }
    constexpr int kRounds = 20;
    // Whether the builds really overlap depends on timing, so the race is tried 20 times, with a
    // new unbuilt item in each round.
    for (int round = 0; round < kRounds; ++round) {
        const confixcpp::ItemHandle item = hostCard("HostCard-3");
        qvkylsim_resetCallCounts();
        qvtest::finishesWithin(
            [&item] {
                std::vector<std::future<void>> builds;
                for (int t = 0; t < 3; ++t)
                    builds.push_back(
                        std::async(std::launch::async, [item] { item->BuildProperties(); }));
                for (std::future<void>& build : builds)
                    build.get();
            },
            "three builds of one item");
        // The first thread to take the item lock does the reading; the others wait for it and then
        // find the item built.
        EXPECT_EQ(linkManagerReads(), oneBuild) << "round " << round;
        expectContents(contentsOf(static_cast<iKylDevice&>(*item)), builtHostCard(kHostCard));
    }
}

// A copy handed out earlier outlives the item it came from.
TEST_F(DeviceBaseTest, TheLastHandleReferenceTakesTheItemAndLeavesItsCopies)
{
    startWith(kHostCard);
    // The counter lives outside the item, so it can still be read once the item is gone.
    struct Lives {
        int gone = 0;
    } lives;
    class WatchedHostCard final : public cPciKylDevice {
    public:
        WatchedHostCard(iKylManagerWrapper_ex& linkManager, uint32_t handle,
                        iTesselInstallChecker& checker, Lives& lives)
            : cPciKylDevice(linkManager, handle, checker), m_lives(lives)
        {
        }
        // Counts destructions, so the test sees both that the item goes with its last handle and
        // that it goes only once.
        ~WatchedHostCard() override { ++m_lives.gone; }

    private:
        Lives& m_lives;
    };
    confixcpp::ItemHandle item = confixcpp::makeItemHandle<WatchedHostCard>(
        linkManager(), deviceNamed("HostCard-3"), m_installChecker, lives);
    confixcpp::ItemHandle second = item;
    item->BuildProperties();
    // Taken after the build and before the handles are dropped, so the copy holds the full
    // contents and has to keep them without the item.
    const CQVComPtr<IcxSysPropertyBag> copy = item->GetPropertyBag();
    item.reset();
    EXPECT_EQ(lives.gone, 0);
    second.reset();
    EXPECT_EQ(lives.gone, 1);
    expectContents(contentsOf(copy.Get()), builtHostCard(kHostCard));
}

// ---- What the kinds without a chassis answer --------------------------------------------------

// The host card, the PCIe-KX16 and the system controller, each over a device of the topology.
class EveryKindTest : public DeviceBaseTest {
protected:
    void SetUp() override
    {
        DeviceBaseTest::SetUp();
        // The parts of the topology match: the KX16's numbers 3, 4 and 1 are those of cabled card
        // 9, the identifier its item is given below, and the controller's text is the slot path of
        // the one bridge.
        start(R"({"devices": [
            {"kind": 11, "name": "Card", "attributes": {"0x1006800": 5}},
            {"kind": 10, "name": "KX16", "attributes": {"0x1006800": 3, "0x1006900": 4,
                                                        "0x1006A00": 1}},
            {"kind": 1, "name": "Controller", "attributes": {"0x2006700": "MR00:1C,00"}}],
          "bridges": [{"slotPath": "MR00:1C,00", "bus": 28, "device": 0, "function": 0}],
          "cabledPcieCards": [{"id": 9, "bus": 3, "device": 4, "function": 1}]})");
        m_devices.push_back(
            std::make_unique<cPciKylDevice>(linkManager(), deviceNamed("Card"), m_installChecker));
        m_devices.push_back(std::make_unique<cPcieKx16>(linkManager(), deviceNamed("KX16"),
                                                        m_installChecker, cabledPcie(), 9));
        m_devices.push_back(std::make_unique<cSysCntrlKylDevice>(
            linkManager(), deviceNamed("Controller"), bridges()));
        // Making the three items read their names. The tests of this fixture expect no
        // link-manager read at all, so the counts start again from zero here.
        qvkylsim_resetCallCounts();
    }

    // Held through the base class, so that calls reach whatever a kind overrides and otherwise the
    // defaults of iKylDevice.
    std::vector<std::unique_ptr<iKylDevice>> m_devices;
};

TEST_F(EveryKindTest, EveryTagIsUpToDateAfterTheBuildAndNothingDependsOnTheChassis)
{
    for (const std::unique_ptr<iKylDevice>& device : m_devices) {
        SCOPED_TRACE(device->GetName());
        // The tags are a mixed sample, with an indexed entry tag and 0 among them, because the
        // default answer ignores which tag is asked for.
        for (const uint32_t tag : {kPropChassisText, kPropVendor, kPropEntrySlotPath + 3, 0u})
            EXPECT_EQ(device->GetUpdateMode(tag), confixcpp::kUpdateModeImmediate);
        EXPECT_FALSE(device->UpdateAttributes({kPropChassisText, kPropName}));
        EXPECT_FALSE(device->HasChassisChanged());
        device->OnChanged();
        EXPECT_EQ(linkManagerReads(), 0u) << "nothing is read";
        // The items are never built in this test, so a single tag in the bag would have to come
        // from one of the calls above.
        EXPECT_TRUE(contentsOf(*device).empty()) << "nothing is written";
    }
}

// The host operations a device does not support answer E_NOTIMPL at the host and name this
// base as the place that refused them.
TEST_F(EveryKindTest, UnsupportedOperationsAnswerNotImplemented)
{
    // The flag marks the operations the PCIe-KX16 implements itself. They are skipped for that
    // item only, and the other two kinds must refuse the whole table.
    struct Operation {
        const char* name;
        bool pcieKx16Supports;
        std::function<void(iKylDevice&)> call;
    };
    const Operation kOperations[] = {
        {"StartDiagnostic", false, [](iKylDevice& d) { d.StartDiagnostic(0); }},
        {"RunDiagnostic", true,
         [](iKylDevice& d) {
             std::string text;
             d.RunDiagnostic(0, text);
         }},
        {"GetDiagnosticReport", false,
         [](iKylDevice& d) {
             std::string report;
             d.GetDiagnosticReport(report);
         }},
        {"BeginFirmwareUpdate", true,
         [](iKylDevice& d) {
             std::string token;
             d.BeginFirmwareUpdate(token, false, 0);
         }},
        {"UpdateFirmware", true,
         [](iKylDevice& d) {
             bool done = false;
             d.UpdateFirmware("{token}", false, "", nullptr, done);
         }},
        {"UpdateFirmware2", false,
         [](iKylDevice& d) {
             bool done = false;
             d.UpdateFirmware2("{token}", false, "", done);
         }},
        {"FirmwareCommand", false, [](iKylDevice& d) { d.FirmwareCommand("reset"); }},
        {"GetFirmwareUpdateStatus", true,
         [](iKylDevice& d) {
             uint32_t state = 0;
             uint32_t percent = 0;
             std::string text;
             d.GetFirmwareUpdateStatus(state, percent, text);
         }},
        {"RunFirmwareUpdate", true, [](iKylDevice& d) { d.RunFirmwareUpdate(false, nullptr); }},
    };
    for (const std::unique_ptr<iKylDevice>& device : m_devices) {
        // The kind is told by the object's class, not by its name or position in the list.
        const bool isPcieKx16 = dynamic_cast<cPcieKx16*>(device.get()) != nullptr;
        for (const Operation& operation : kOperations) {
            if (isPcieKx16 && operation.pcieKx16Supports) continue;
            SCOPED_TRACE(device->GetName() + ": " + operation.name);
            try {
                operation.call(*device);
                // Reached only when the call returned normally, which for these operations is the
                // failure.
                ADD_FAILURE() << "supported";
            } catch (const confixcpp::NotImplException& refused) {
                // The status text is JSON that names the throwing place. The file is searched for
                // as a part of the path, since what comes before it may vary, and finding it shows
                // that the base refused the call and not an override.
                const driver_test::Json site = driver_test::jsonOf(refused.statusText());
                driver_test::expectSite(site, nullptr);
                EXPECT_NE(site.value("file", "").find("source/i_kyl_device.cpp"), std::string::npos)
                    << site.dump();
            }
            // The operation is called a second time, now through the conversion the host sees, so
            // the exception type and the resulting code are both checked.
            EXPECT_EQ(hostResultOf([&] { operation.call(*device); }), E_NOTIMPL);
        }
    }
    // Checked once after the loops: a refusal comes before any device access, whichever kind or
    // operation was asked.
    EXPECT_EQ(linkManagerReads(), 0u);
}

} // namespace
} // namespace devicetest
