// Two system controllers that build at once share the expert's one bridge wrapper, which has one
// session and no lock: the second build's lookup waits until the first has closed its session,
// and each gets the address of its own bridge.
#include "source/sys_cntrl_kyl_device.h"

#include "source/kyl_attributes.h"
#include "source/testing/device_test_support.h"

#include <watchdog.h>

#include <future>
#include <string>

namespace devicetest {
namespace {

constexpr const char* kFind = "QvPciBrd_FindBridgeBySlotPath";
constexpr const char* kReadText = "kylManager_getDeviceAttributeUTF8";

class SysCntrlConcurrencyTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        start(R"({"devices": [
            {"kind": 1, "name": "SystemController-0", "attributes": {"0x2006700": "MR00:1C,00"}},
            {"kind": 1, "name": "SystemController-1", "attributes": {"0x2006700": "MR00:1D"}}],
          "bridges": [
            {"slotPath": "MR00:1C", "bus": 0, "device": 28, "function": 0, "secondaryBus": 28},
            {"slotPath": "MR00:1C,00", "bus": 28, "device": 0, "function": 0, "secondaryBus": 29},
            {"slotPath": "MR00:1D", "bus": 0, "device": 29, "function": 3, "secondaryBus": 40}]})");
    }

    // The place of a function's index-th recorded call among all recorded calls.
    static QvKylSimCallRecord recordedCall(const char* function, uint32_t index)
    {
        QvKylSimCallRecord record{};
        EXPECT_EQ(qvkylsim_getRecentCall(function, index, &record), QVKYLSIM_OK)
            << function << " " << index;
        return record;
    }

    static BagContents addressOf(iKylDevice& device)
    {
        const BagContents bag = contentsOf(device);
        BagContents address;
        for (const uint32_t tag : {kPropPciBus, kPropPciDevice, kPropPciFunction})
            if (bag.count(tag) != 0) address[tag] = bag.at(tag);
        return address;
    }
};

TEST_F(SysCntrlConcurrencyTest, TwoBuildsAtOnceEachGetTheirOwnBridgesAddress)
{
    cSysCntrlKylDevice first(linkManager(), deviceNamed("SystemController-0"), bridges());
    cSysCntrlKylDevice second(linkManager(), deviceNamed("SystemController-1"), bridges());

    // A test that ends early lets the held calls go before it waits for the builds.
    std::future<void> firstBuild;
    std::future<void> secondBuild;
    struct ReleaseHeldCalls {
        ~ReleaseHeldCalls() { qvkylsim_releaseCalls(nullptr); }
    } releaseOnExit;

    // The first build stops inside its lookup, with its bridge session open.
    ASSERT_EQ(qvkylsim_holdCalls(kFind, nullptr), QVKYLSIM_OK);
    firstBuild = std::async(std::launch::async, [&] { first.BuildProperties(); });
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kFind, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);

    // The second build starts meanwhile and is let go just as it has read its slot path, right
    // before it would use the bridge wrapper: it may not touch the session the first one holds.
    const uint32_t secondHandle = deviceNamed("SystemController-1");
    QvKylSimArgumentMatch secondSlotPath{};
    secondSlotPath.mask = (1u << 1) | (1u << 2); // the device and the attribute
    secondSlotPath.value[1] = secondHandle;
    secondSlotPath.value[2] = kKylAttrSlotPath;
    ASSERT_EQ(qvkylsim_holdCalls(kReadText, &secondSlotPath), QVKYLSIM_OK);
    secondBuild = std::async(std::launch::async, [&] { second.BuildProperties(); });
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kReadText, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);
    const uint64_t textReads = callsOf(kReadText);
    ASSERT_EQ(qvkylsim_releaseCalls(kReadText), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_waitForCallCount(kReadText, textReads + 1, driver_test::kDeadlineMs),
              QVKYLSIM_OK);

    // The first build goes on in the session it opened.
    ASSERT_EQ(qvkylsim_releaseOneCall(kFind), QVKYLSIM_OK);
    qvtest::finishesWithin([&] { firstBuild.get(); }, "the first build");

    // Only now does the second build reach its lookup.
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kFind, 1, driver_test::kDeadlineMs), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_releaseCalls(kFind), QVKYLSIM_OK);
    qvtest::finishesWithin([&] { secondBuild.get(); }, "the second build");

    expectContents(addressOf(first), {{kPropPciBus, unsignedLong(28)},
                                      {kPropPciDevice, unsignedLong(0)},
                                      {kPropPciFunction, unsignedLong(0)}});
    expectContents(addressOf(second), {{kPropPciBus, unsignedLong(0)},
                                       {kPropPciDevice, unsignedLong(29)},
                                       {kPropPciFunction, unsignedLong(3)}});

    // One session after the other: the second opens after the first closed.
    EXPECT_STREQ(recordedCall(kFind, 0).text, "MR00:1C,00");
    EXPECT_STREQ(recordedCall(kFind, 1).text, "MR00:1D");
    EXPECT_LT(recordedCall("QvPciBrd_CloseSession", 0).sequence,
              recordedCall("QvPciBrd_OpenSession", 1).sequence);
    EXPECT_EQ(openCounts().bridgeSessions, 0u);
}

} // namespace
} // namespace devicetest
