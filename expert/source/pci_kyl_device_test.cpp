// The plain host card: its whole bag, the PCI function that follows the installed platform
// services, how its PCI numbers are read, and a card whose link-manager attributes are missing.
#include "source/pci_kyl_device.h"

#include "qvdrivers/qvkylmgr.h"
#include "source/kyl_attributes.h"
#include "source/testing/device_test_support.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace devicetest {
namespace {

// Each test builds its own items over the same two simulated cards: HostCard-3, of kind 11,
// reports its attributes, and Bare-0, of kind 10, reports none. Between them both host-card kinds
// are exercised.
class PciKylDeviceTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Attribute keys are hexadecimal ids, and for the per-entry attributes the low digit is
        // the entry's index: 0x2006700 belongs to entry 0 and 0x2006701 to entry 1. Bus 5, device
        // 4 and function 2 differ from one another, so a mix-up among them shows in the bag. The
        // -5 checks that a negative number keeps its sign.
        start(R"({"devices": [
            {"kind": 11, "name": "HostCard-3", "attributes": {
                "0x2006C00": "QV PCIe-HC8", "0x1006800": 5, "0x1006900": 4, "0x1006A00": 2,
                "0x1006B00": 9, "0x1006600": 2,
                "0x2006700": "MR00:02,00", "0x2006800": "Port 0", "0x1006E00": 16,
                "0x1006F00": 3, "0x2006701": "MR00:02,01", "0x2006801": "Port 1",
                "0x1006E01": 8, "0x1006F01": -5}},
            {"kind": 10, "name": "Bare-0"}]})");
    }
};

TEST_F(PciKylDeviceTest, TheWholeBag)
{
    // The install checker keeps the answer the fixture gave it. The function expected below is the
    // card's own 2, so that answer must not be kTesselBeforeMajor15, which would turn it into 7.
    cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
    device.BuildProperties();
    // Per-entry tags are the base tag plus the entry's index. With an entry count of 2, each of
    // the four per-entry properties appears twice: kPropEntryNumberA holds 16 and the tag after it
    // 8. A tag added to or dropped from a host card's build has to be changed here too.
    expectContents(contentsOf(device), {
                                           {kPropPresent, boolean(true)},
                                           {kPropPlugInCard, unsignedLong(1)},
                                           {kPropBusType, unsignedLong(0)},
                                           {kPropVendor, text("Quorvix")},
                                           {kPropStatus, unsignedLong(0)},
                                           {kPropModel, text("QV PCIe-HC8")},
                                           {kPropCardText, text("")},
                                           {kPropEnabled, boolean(true)},
                                           {kPropLocationText, text("")},
                                           {kPropSlotNumber, signedLong(-1)},
                                           {kPropPciBus, unsignedLong(5)},
                                           {kPropPciDevice, unsignedLong(4)},
                                           {kPropPciFunction, unsignedLong(2)},
                                           {kPropRevision, signedLong(1)},
                                           {kPropName, text("HostCard-3")},
                                           {kPropDisplayName, text("HostCard-3")},
                                           {kPropInstanceCount, signedLong(1)},
                                           {kPropDeviceClass, signedLong(4100)},
                                           {kPropLinkWidth, signedLong(-1)},
                                           {kPropLinkSpeed, signedLong(-1)},
                                           {kPropExpertVersion, unsignedLong(0x1A0003)},
                                           {kPropChassisNumber, signedLong(-1)},
                                           {kPropComment, text("")},
                                           {kPropMaxLinkWidth, signedLong(-1)},
                                           {kPropMaxLinkSpeed, signedLong(-1)},
                                           {kPropBridgeFlags, unsignedLong(0)},
                                           {kPropEntryCount, signedLong(2)},
                                           {kPropEntrySlotPath, text("MR00:02,00")},
                                           {kPropEntrySlotPath + 1, text("MR00:02,01")},
                                           {kPropEntryText, text("Port 0")},
                                           {kPropEntryText + 1, text("Port 1")},
                                           {kPropKind, unsignedLong(11)},
                                           {kPropExtra, signedLong(9)},
                                           {kPropEntryNumberA, signedLong(16)},
                                           {kPropEntryNumberA + 1, signedLong(8)},
                                           {kPropEntryNumberB, signedLong(3)},
                                           {kPropEntryNumberB + 1, signedLong(-5)},
                                       });
}

// Platform services older than major version 15 reach the card's link through function 7.
TEST_F(PciKylDeviceTest, ThePciFunctionFollowsTheInstalledPlatformServices)
{
    struct Case {
        uint32_t installState;
        uint32_t function;
    };
    // The card reports function 2 in all three cases, so a 7 can come only from the checker's
    // answer. Platform services that are not installed leave the card's number alone, just as new
    // ones do.
    const Case kCases[] = {
        {kTesselNotInstalled, 2},
        {kTesselBeforeMajor15, 7},
        {kTesselMajor15OrLater, 2},
    };
    for (const Case& c : kCases) {
        // The answer is set before the item is made, and each case makes a new item, because a
        // built item fills its bag only once and would keep the earlier function.
        m_installChecker.answer(c.installState);
        cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
        device.BuildProperties();
        const BagContents bag = contentsOf(device);
        EXPECT_EQ(bag.at(kPropPciFunction), unsignedLong(c.function)) << c.installState;
        // Only the function is replaced: bus and device stay as the card reports them, with old
        // platform services too.
        EXPECT_EQ(bag.at(kPropPciBus), unsignedLong(5)) << c.installState;
        EXPECT_EQ(bag.at(kPropPciDevice), unsignedLong(4)) << c.installState;
    }
}

// The three PCI numbers are read together, bus, device, function, right after the model text,
// and none is published before all three are in: a card that cannot tell one of them publishes
// none, and its next query reads all three again.
TEST_F(PciKylDeviceTest, ThePciNumbersAreReadBusDeviceFunctionBeforeAnyIsPublished)
{
    const uint32_t handle = deviceNamed("HostCard-3");
    cPciKylDevice device(linkManager(), handle, m_installChecker);
    device.BuildProperties();
    // This list is taken before the failing rounds below, so their repeated reads do not disturb
    // the counts checked here.
    const std::vector<uint32_t> reads = attributesReadOf(handle);
    // The model text's read and the three after it.
    const auto model = std::find(reads.begin(), reads.end(), kKylAttrHostText);
    // The length is capped by what is left in the list. If the model text was never read, model is
    // the end iterator, the distance is 0 and the vector is empty, so the comparison fails instead
    // of reading past the end.
    const std::vector<uint32_t> fromTheModel(
        model, model + std::min<std::ptrdiff_t>(4, std::distance(model, reads.end())));
    EXPECT_EQ(fromTheModel, (std::vector<uint32_t>{kKylAttrHostText, kKylAttrPciBus,
                                                   kKylAttrPciDevice, kKylAttrPciFunction}));
    // One build reads each number exactly once; a second read of any of them would make the count
    // 2.
    for (const uint32_t number : {kKylAttrPciBus, kKylAttrPciDevice, kKylAttrPciFunction})
        EXPECT_EQ(std::count(reads.begin(), reads.end(), number), 1) << std::hex << number;

    for (const uint32_t failing : {kKylAttrPciBus, kKylAttrPciDevice, kKylAttrPciFunction}) {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << failing << " cannot be read");
        // Each round needs an unbuilt item, since the one above is already built and would not
        // query the link manager again.
        cPciKylDevice card(linkManager(), handle, m_installChecker);
        QvKylSimArgumentMatch match{};
        // Bit n of the mask selects argument n for comparison, so 1 shifted by 2 matches on the
        // attribute alone, whatever the session and device.
        match.mask = 1u << 2; // (session, device, attribute)
        match.value[2] = failing;
        // The fault hits the first matching call and is then used up, which lets the second build
        // below read the same attribute successfully. The assertion stops the test if the fault
        // could not be set, as the checks after it would mean nothing.
        ASSERT_EQ(qvkylsim_injectStatusWhere("kylManager_getDeviceAttributeI32", &match,
                                             qvkylmgr_api::kKylManErrInternal, 0, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
        EXPECT_THROW(card.BuildProperties(), qverr::Exception);
        const BagContents bag = contentsOf(card);
        EXPECT_EQ(bag.count(kPropModel), 1u) << "written before the numbers were read";
        // When the function is the one that fails, bus and device have already been read
        // successfully, yet they must be absent too. That holds only while all three reads come
        // before the first write. Counting is used because at() would throw for a missing tag.
        for (const uint32_t tag : {kPropPciBus, kPropPciDevice, kPropPciFunction})
            EXPECT_EQ(bag.count(tag), 0u) << "tag 0x" << std::hex << tag;

        // The same item is asked again: the failed build did not mark it built, so this call runs
        // the whole build and fills in what was missing.
        card.BuildProperties();
        const BagContents built = contentsOf(card);
        EXPECT_EQ(built.at(kPropPciBus), unsignedLong(5));
        EXPECT_EQ(built.at(kPropPciDevice), unsignedLong(4));
        EXPECT_EQ(built.at(kPropPciFunction), unsignedLong(2));
    }
}

// Whatever the link manager does not report is published as "_" or -1; the PCI numbers are
// unsigned, so they read 0xFFFFFFFF.
TEST_F(PciKylDeviceTest, ACardWithoutItsAttributes)
{
    for (const uint32_t installState : {kTesselMajor15OrLater, kTesselBeforeMajor15}) {
        m_installChecker.answer(installState);
        cPciKylDevice device(linkManager(), deviceNamed("Bare-0"), m_installChecker);
        device.BuildProperties();
        // A missing number is -1, which as an unsigned 32-bit value is 0xFFFFFFFF. Old platform
        // services still give 7, so the replacement does not depend on the card reporting a
        // function.
        const uint32_t function = installState == kTesselBeforeMajor15 ? 7 : 0xFFFFFFFF;
        // The expected bag is put together from the common properties, the host-card ones and an
        // entry count of -1. No per-entry tags are listed, since a card with an unknown count has
        // no entries to publish.
        expectContents(contentsOf(device),
                       with(with(commonProperties("Bare-0", 10),
                                 hostCardProperties("_", 0xFFFFFFFF, 0xFFFFFFFF, function)),
                            {{kPropEntryCount, signedLong(-1)}}));
    }
}

} // namespace
} // namespace devicetest
