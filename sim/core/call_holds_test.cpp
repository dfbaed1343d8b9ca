// Holds: a held call waits on entry, before it is counted, while every other call and the control
// interface go on; it is let go with its hold, on its own (longest-waiting first) or by a reset.
// Each held call runs on a thread of its own; ThreadSanitizer watches this program.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <memory>
#include <optional>

namespace qvsim::test {
namespace {

using namespace qvkylmgr_api;

constexpr const char* kReadNumber = "kylManager_getDeviceAttributeI32";
constexpr uint32_t kAttributeArgument = 2; // of (session, device, attribute)

class CallHoldsTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        m_link.emplace();
        m_card = deviceNamed("KX16-0");
    }

    void TearDown() override
    {
        m_link.reset();
        SimTest::TearDown();
    }

    // Reads a number attribute of the PCIe-KX16 card's device: what the call answered and read.
    std::pair<int32_t, int32_t> read(uint32_t attribute)
    {
        int32_t value = 0;
        const int32_t status =
            kylManager_getDeviceAttributeI32(**m_link, m_card, attribute, &value);
        return {status, value};
    }

    static void hold(const char* function, const QvKylSimArgumentMatch* match)
    {
        ASSERT_EQ(qvkylsim_holdCalls(function, match), QVKYLSIM_OK) << function;
    }

    std::optional<LinkSession> m_link;
    uint32_t m_card = 0;
};

using Read = std::pair<int32_t, int32_t>;

TEST_F(CallHoldsTest, HeldCallWaitsUncountedWhileEverythingElseGoesOn)
{
    const QvKylSimArgumentMatch kind = argumentEquals(kAttributeArgument, kLinkAttrKind);
    hold(kReadNumber, &kind);
    CallOnThread<Read> held([&] { return read(kLinkAttrKind); });
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, 1, kDeadlineMs), QVKYLSIM_OK);

    EXPECT_EQ(callCount(kReadNumber), 0u);
    // Calls of the same function that the hold does not match, other functions and the control
    // interface all answer meanwhile.
    EXPECT_EQ(read(kLinkAttrPciBus).first, 0);
    EXPECT_EQ(callCount(kReadNumber), 1u);
    EXPECT_EQ(deviceText(**m_link, m_card, kLinkAttrName), "KX16-0");
    EXPECT_EQ(qvkylsim_setDeviceAttributeI32(m_card, kLinkAttrKind, 11), QVKYLSIM_OK);
    EXPECT_EQ(heldCalls(kReadNumber), 1u);
    EXPECT_FALSE(held.returned());

    ASSERT_EQ(qvkylsim_releaseCalls(kReadNumber), QVKYLSIM_OK);
    // It went on from where it waited: before it read anything.
    EXPECT_EQ(held.result(), (Read{0, 11}));
    EXPECT_EQ(callCount(kReadNumber), 2u);
    EXPECT_EQ(heldCalls(kReadNumber), 0u);
    // The hold is gone with the release.
    EXPECT_EQ(read(kLinkAttrKind), (Read{0, 11}));
}

TEST_F(CallHoldsTest, OneCallAtATimeLongestWaitingFirst)
{
    hold(kReadNumber, nullptr);
    const uint32_t kAttributes[] = {kLinkAttrKind, kLinkAttrPciBus, kLinkAttrPciDevice};
    std::vector<std::unique_ptr<CallOnThread<Read>>> calls;
    for (const uint32_t attribute : kAttributes) {
        calls.push_back(
            std::make_unique<CallOnThread<Read>>([this, attribute] { return read(attribute); }));
        // Each waits before the next starts, so the order of their arrival is known.
        ASSERT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, static_cast<uint32_t>(calls.size()),
                                            kDeadlineMs),
                  QVKYLSIM_OK);
    }

    for (std::size_t released = 0; released < calls.size(); ++released) {
        ASSERT_EQ(qvkylsim_releaseOneCall(kReadNumber), QVKYLSIM_OK);
        EXPECT_EQ(calls[released]->result().first, 0) << released;
        for (std::size_t later = released + 1; later < calls.size(); ++later)
            EXPECT_FALSE(calls[later]->returned()) << later;
        EXPECT_EQ(heldCalls(kReadNumber), calls.size() - released - 1);
    }
    // The calls ended in the order they were let go.
    for (uint32_t i = 0; i < 3; ++i) {
        QvKylSimCallRecord record{};
        ASSERT_EQ(qvkylsim_getRecentCall(kReadNumber, i, &record), QVKYLSIM_OK);
        EXPECT_EQ(record.argument[kAttributeArgument], kAttributes[i]);
    }
    EXPECT_EQ(qvkylsim_releaseOneCall(kReadNumber), QVKYLSIM_E_NOT_FOUND);

    // The hold stays until it is lifted.
    CallOnThread<Read> next([&] { return read(kLinkAttrKind); });
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, 1, kDeadlineMs), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_releaseCalls(nullptr), QVKYLSIM_OK);
    EXPECT_EQ(next.result(), (Read{0, 10}));
}

// Two callers racing on the bridge library: each opens a session and looks up a slot path. The
// first lookup is held until the second caller has finished, so the calls interleave in one known
// order.
TEST_F(CallHoldsTest, HoldsGiveOneInterleavingOfTwoCallers)
{
    const auto lookUp = [] {
        BridgeSession session;
        uint32_t bridge = 0;
        return QvPciBrd_FindBridgeBySlotPath(*session, "MR00:1C,00", &bridge);
    };
    hold("QvPciBrd_FindBridgeBySlotPath", nullptr);
    CallOnThread<int32_t> first(lookUp);
    ASSERT_EQ(qvkylsim_waitForHeldCalls("QvPciBrd_FindBridgeBySlotPath", 1, kDeadlineMs),
              QVKYLSIM_OK);
    CallOnThread<int32_t> second(lookUp);
    ASSERT_EQ(qvkylsim_waitForHeldCalls("QvPciBrd_FindBridgeBySlotPath", 2, kDeadlineMs),
              QVKYLSIM_OK);
    EXPECT_EQ(openCounts().bridgeSessions, 2u);

    // Both callers wait in their lookup with their sessions open: the sessions overlap.
    ASSERT_EQ(qvkylsim_releaseOneCall("QvPciBrd_FindBridgeBySlotPath"), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_releaseOneCall("QvPciBrd_FindBridgeBySlotPath"), QVKYLSIM_OK);
    EXPECT_EQ(first.result(), 0);
    EXPECT_EQ(second.result(), 0);
    ASSERT_EQ(qvkylsim_releaseCalls(nullptr), QVKYLSIM_OK);

    QvKylSimCallRecord opened[2]{}, found[2]{};
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(qvkylsim_getRecentCall("QvPciBrd_OpenSession", i, &opened[i]), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_getRecentCall("QvPciBrd_FindBridgeBySlotPath", i, &found[i]),
                  QVKYLSIM_OK);
    }
    // Both sessions were open before either lookup ran.
    EXPECT_LT(opened[1].sequence, found[0].sequence);
    EXPECT_EQ(openCounts().bridgeSessions, 0u);
}

TEST_F(CallHoldsTest, ResetLetsEveryHeldCallGoAndLiftsTheHolds)
{
    hold(kReadNumber, nullptr);
    hold("qvqpxi_openPXISession", nullptr);
    CallOnThread<Read> reading([&] { return read(kLinkAttrKind); });
    CallOnThread<int32_t> opening([] {
        TestStatus status;
        const uintptr_t session = qvqpxi_openPXISession(0, status.record());
        qvqpxi_close(session);
        return status.status.code;
    });
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, 1, kDeadlineMs), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_waitForHeldCalls("qvqpxi_openPXISession", 1, kDeadlineMs), QVKYLSIM_OK);

    ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    // The calls go on into the fresh system, which no longer knows the link session.
    EXPECT_EQ(reading.result().first, kKylManErrInvalidSession);
    EXPECT_EQ(opening.result(), 0);
    EXPECT_EQ(heldCalls(kReadNumber), 0u);
    // Nothing holds any more.
    LinkSession fresh;
    int32_t value = 0;
    EXPECT_EQ(
        kylManager_getDeviceAttributeI32(*fresh, deviceNamed("KX16-0"), kLinkAttrKind, &value), 0);
}

TEST_F(CallHoldsTest, RefusesWhatItCannotHold)
{
    const QvKylSimArgumentMatch fourth = argumentEquals(3, 0);
    EXPECT_EQ(qvkylsim_holdCalls(kReadNumber, &fourth), QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_holdCalls("nope", nullptr), QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_holdCalls(nullptr, nullptr), QVKYLSIM_E_INVALID_ARGUMENT);
    for (uint32_t attribute = 0; attribute < 16; ++attribute) {
        const QvKylSimArgumentMatch match = argumentEquals(kAttributeArgument, attribute);
        EXPECT_EQ(qvkylsim_holdCalls(kReadNumber, &match), QVKYLSIM_OK);
        EXPECT_EQ(qvkylsim_holdCalls(kReadNumber, &match), QVKYLSIM_OK);
    }
    const QvKylSimArgumentMatch more = argumentEquals(kAttributeArgument, 16);
    EXPECT_EQ(qvkylsim_holdCalls(kReadNumber, &more), QVKYLSIM_E_INVALID_ARGUMENT);

    uint32_t count = 7;
    EXPECT_EQ(qvkylsim_getHeldCallCount(kReadNumber, nullptr), QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_getHeldCallCount("nope", &count), QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_releaseOneCall(kReadNumber), QVKYLSIM_E_NOT_FOUND);
    EXPECT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, 0, 0), QVKYLSIM_OK);
    EXPECT_EQ(qvkylsim_waitForHeldCalls(kReadNumber, 1, 1), QVKYLSIM_E_TIMEOUT);
    EXPECT_EQ(qvkylsim_waitForHeldCalls("nope", 1, 1), QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_releaseCalls("nope"), QVKYLSIM_E_UNKNOWN_FUNCTION);
}

} // namespace
} // namespace qvsim::test
