// The plain host card: its whole bag, the PCI function that follows the installed platform
// services, and a card whose link-manager attributes are missing.
#include "source/pci_kyl_device.h"

#include "source/kyl_attributes.h"
#include "source/testing/device_test_support.h"

#include <string>

namespace devicetest {
namespace {

// Both cards are of a host-card kind, 11 and 10. HostCard-3 carries attributes for every value the
// tests look up, while Bare-0 has only its kind and name, so whatever else it publishes shows how
// missing values are handled.
class PciKylDeviceTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The address numbers 5, 4 and 2 all differ, so a bus, device or function written under
        // the wrong tag shows up. The keys ending in 00 and 01 describe two ports, and the -5 in
        // the second one checks that a negative number reaches the bag with its sign.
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
    // The device is made directly from its handle, without the factory, so no card is opened and
    // the cabled-PCIe driver has no say in the class.
    cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
    device.BuildProperties();
    // The link width and speed tags stay at -1 although the ports report 16 and 3: those tags are
    // fixed for a plain host card, and the port numbers appear under the entry tags instead. The
    // second port's values sit at the entry tag plus one. Function 2 is expected because the
    // fixture's install checker is left at its initial answer; kTesselBeforeMajor15 would make it
    // 7.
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
    // The card reports function 2, so a 7 can only come from the override. The first row pins down
    // that missing platform services count as current ones, not as old ones.
    const Case kCases[] = {
        {kTesselNotInstalled, 2},
        {kTesselBeforeMajor15, 7},
        {kTesselMajor15OrLater, 2},
    };
    for (const Case& c : kCases) {
        // The answer has to be set before BuildProperties, which asks the checker while it fills
        // the bag. An item that is already built keeps its function, so each case makes a new
        // device.
        m_installChecker.answer(c.installState);
        cPciKylDevice device(linkManager(), deviceNamed("HostCard-3"), m_installChecker);
        device.BuildProperties();
        const BagContents bag = contentsOf(device);
        EXPECT_EQ(bag.at(kPropPciFunction), unsignedLong(c.function)) << c.installState;
        // The bus and device are checked in every state because the override must touch the
        // function alone.
        EXPECT_EQ(bag.at(kPropPciBus), unsignedLong(5)) << c.installState;
        EXPECT_EQ(bag.at(kPropPciDevice), unsignedLong(4)) << c.installState;
    }
}

// Whatever the link manager does not report is published as "_" or -1; the PCI numbers are
// unsigned, so they read 0xFFFFFFFF.
TEST_F(PciKylDeviceTest, ACardWithoutItsAttributes)
{
    // One state on each side of the override, to show how it combines with a function number that
    // is not reported.
    for (const uint32_t installState : {kTesselMajor15OrLater, kTesselBeforeMajor15}) {
        m_installChecker.answer(installState);
        cPciKylDevice device(linkManager(), deviceNamed("Bare-0"), m_installChecker);
        device.BuildProperties();
        // The override does not look at the value it replaces: an unreported function, -1, becomes
        // 7 with old platform services and otherwise 0xFFFFFFFF through the unsigned conversion.
        const uint32_t function = installState == kTesselBeforeMajor15 ? 7 : 0xFFFFFFFF;
        // The 10 is the kind given to Bare-0 in the topology. Its entry count is expected as -1,
        // not 0, since the link manager reports no count at all, and no entry tags are added to
        // the expected bag here.
        expectContents(contentsOf(device),
                       with(with(commonProperties("Bare-0", 10),
                                 hostCardProperties("_", 0xFFFFFFFF, 0xFFFFFFFF, function)),
                            {{kPropEntryCount, signedLong(-1)}}));
    }
}

} // namespace
} // namespace devicetest
