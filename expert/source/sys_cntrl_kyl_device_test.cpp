// The system controller: its whole bag with the address of the bridge at its slot path, slot
// paths that do not parse or that the bridge library does not know, and the bridge session that
// never outlives a build.
#include "source/sys_cntrl_kyl_device.h"

#include "deps/testing/driver_status_expectations.h"
#include "qvdrivers/qvpcibrd.h"
#include "source/kyl_attributes.h"
#include "source/testing/device_test_support.h"

#include <string>

namespace devicetest {
namespace {

// The bridge library cannot use the text as a slot path.
constexpr int32_t kToolsErrInvalidData = -313325;

class SysCntrlTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // The hop 1C is hexadecimal for device 28. The path MR00:1C is the beginning of
        // SystemController-0's path MR00:1C,00, so a lookup that stopped there would give bus 0
        // and device 28 instead of 28 and 0. SystemController-1 has a bridge with function 3, so
        // that a function other than 0 is checked as well.
        start(R"({"devices": [
            {"kind": 1, "name": "SystemController-0", "chassis": 1, "slot": 1, "attributes": {
                "0x1006600": 1, "0x2006700": "MR00:1C,00", "0x2006800": "Integrated link"}},
            {"kind": 1, "name": "SystemController-1", "attributes": {
                "0x1006B00": -2, "0x1006600": 1, "0x2006700": "MR00:1D",
                "0x2006800": "Second link", "0x1006E00": 1, "0x1006F00": 2}}],
          "chassis": [{"number": 1, "text": "Chassis 1", "slots": 18}],
          "bridges": [
            {"slotPath": "MR00:1C", "bus": 0, "device": 28, "function": 0, "secondaryBus": 28},
            {"slotPath": "MR00:1C,00", "bus": 28, "device": 0, "function": 0, "secondaryBus": 29},
            {"slotPath": "MR00:1D", "bus": 0, "device": 29, "function": 3, "secondaryBus": 40}]})");
    }

    // The bag of SystemController-0 once built.
    static BagContents builtController()
    {
        // The address is that of the bridge at MR00:1C,00. The entry numbers are absent, since
        // this controller's attributes do not include them.
        return with(commonProperties("SystemController-0", 1),
                    {
                        {kPropPlugInCard, unsignedLong(0)},
                        {kPropModel, text("Integrated KYL")},
                        {kPropPciBus, unsignedLong(28)},
                        {kPropPciDevice, unsignedLong(0)},
                        {kPropPciFunction, unsignedLong(0)},
                        {kPropEntryCount, signedLong(1)},
                        {kPropEntrySlotPath, text("MR00:1C,00")},
                        {kPropEntryText, text("Integrated link")},
                    });
    }

    // Written before the slot path is read.
    static const BagContents& fixedPart()
    {
        static const BagContents part = {{kPropPlugInCard, unsignedLong(0)},
                                         {kPropModel, text("Integrated KYL")}};
        return part;
    }

    static void setSlotPath(const char* name, const char* path)
    {
        // The simulation holds the path, so an item reads the new one at its next build attempt,
        // and not at all once it is built.
        ASSERT_EQ(qvkylsim_setDeviceAttributeText(deviceNamed(name), kKylAttrSlotPath, path),
                  QVKYLSIM_OK);
    }
};

TEST_F(SysCntrlTest, TheWholeBagWithTheBridgesAddress)
{
    cSysCntrlKylDevice device(linkManager(), deviceNamed("SystemController-0"), bridges());
    device.BuildProperties();
    expectContents(contentsOf(device), builtController());
    EXPECT_EQ(openCounts().bridgeSessions, 0u) << "the session lasts as long as the lookup";

    cSysCntrlKylDevice other(linkManager(), deviceNamed("SystemController-1"), bridges());
    other.BuildProperties();
    // This controller has the attributes behind the extra and the two entry numbers; -2 must come
    // out as a signed value.
    expectContents(contentsOf(other), with(commonProperties("SystemController-1", 1),
                                           {
                                               {kPropPlugInCard, unsignedLong(0)},
                                               {kPropModel, text("Integrated KYL")},
                                               {kPropPciBus, unsignedLong(0)},
                                               {kPropPciDevice, unsignedLong(29)},
                                               {kPropPciFunction, unsignedLong(3)},
                                               {kPropExtra, signedLong(-2)},
                                               {kPropEntryCount, signedLong(1)},
                                               {kPropEntrySlotPath, text("MR00:1D")},
                                               {kPropEntryText, text("Second link")},
                                               {kPropEntryNumberA, signedLong(1)},
                                               {kPropEntryNumberB, signedLong(2)},
                                           }));
}

TEST_F(SysCntrlTest, ASecondBuildAsksNeitherLibrary)
{
    cSysCntrlKylDevice device(linkManager(), deviceNamed("SystemController-0"), bridges());
    device.BuildProperties();
    // Without this the first build's calls would count too; the second build returns as soon as it
    // sees the item marked built.
    qvkylsim_resetCallCounts();
    device.BuildProperties();
    EXPECT_EQ(linkManagerReads(), 0u);
    EXPECT_EQ(callsOf("QvPciBrd_OpenSession") + callsOf("QvPciBrd_FindBridgeBySlotPath"), 0u);
}

// A slot path that does not parse never reaches the bridge library; the build is tried again on
// the next query and succeeds once the link manager reports a path.
TEST_F(SysCntrlTest, ASlotPathThatDoesNotParseFailsTheBuildUntilItDoes)
{
    // Two of these begin with a path the topology has a bridge for (MR00:1C and MR00:1C,00), so a
    // parse that dropped the bad end would find a bridge instead of failing.
    for (const char* path : {"_", "MR00:1C,ZZ", "MR00:G1", "MR00:1C,00,x"}) {
        SCOPED_TRACE(path);
        setSlotPath("SystemController-0", path);
        cSysCntrlKylDevice device(linkManager(), deviceNamed("SystemController-0"), bridges());
        qvkylsim_resetCallCounts();
        driver_test::expectThrows([&] { device.BuildProperties(); }, kToolsErrInvalidData, nullptr);
        // The parse status is thrown before the session is opened, which is why no open is
        // counted.
        EXPECT_EQ(callsOf("QvPciBrd_OpenSession"), 0u);
        expectContents(contentsOf(device), fixedPart());
        // A failed build is not marked as built, so the same item runs it again and fails again.
        EXPECT_EQ(hostResultOf([&] { device.BuildProperties(); }), E_FAIL);

        setSlotPath("SystemController-0", "MR00:1C,00");
        // The same item, not a new one: the fixed tags left by the failed attempts are simply set
        // again.
        device.BuildProperties();
        expectContents(contentsOf(device), builtController());
    }
}

// A path the bridge library does not know yields no bridge, and the address query fails.
TEST_F(SysCntrlTest, ASlotPathTheBridgeLibraryDoesNotKnowFailsAtTheAddress)
{
    // MR05:1C,00 differs from a known path only before the colon, so that part has to match as
    // well.
    for (const char* path : {"MR00:3F", "", "MR05:1C,00"}) {
        SCOPED_TRACE(path);
        setSlotPath("SystemController-0", path);
        cSysCntrlKylDevice device(linkManager(), deviceNamed("SystemController-0"), bridges());
        driver_test::expectThrows([&] { device.BuildProperties(); },
                                  qvpcibrd_api::kPciBrdErrInvalidBridge, "l_MacroStatus");
        EXPECT_EQ(openCounts().bridgeSessions, 0u);
        // The address is written only after the whole query has succeeded, so no bus, device or
        // function is left behind.
        expectContents(contentsOf(device), fixedPart());
    }
}

// Whichever bridge call fails, the session is closed and the next query builds again.
TEST_F(SysCntrlTest, ABridgeLibraryFailureClosesTheSessionAndIsTriedAgain)
{
    for (const char* function :
         {"QvPciBrd_OpenSession", "QvPciBrd_FindBridgeBySlotPath", "QvPciBrd_GetBridgeAddress"}) {
        SCOPED_TRACE(function);
        // A new item for each function, as one that has been built would return before it called
        // the library.
        cSysCntrlKylDevice device(linkManager(), deviceNamed("SystemController-0"), bridges());
        // Fails one call only, so the second build below gets through without anything being
        // reset.
        injectOnce(function, qvpcibrd_api::kPciBrdErrInternal);
        driver_test::expectThrows([&] { device.BuildProperties(); },
                                  qvpcibrd_api::kPciBrdErrInternal, "l_MacroStatus");
        // A refused open throws from the session object's constructor, so its destructor does not
        // run and there is nothing to close; the other two calls fail with the session open, and
        // it is closed while the exception passes.
        EXPECT_EQ(openCounts().bridgeSessions, 0u);
        EXPECT_FALSE(bridges().isOpen());
        device.BuildProperties();
        expectContents(contentsOf(device), builtController());
    }
}

} // namespace
} // namespace devicetest
