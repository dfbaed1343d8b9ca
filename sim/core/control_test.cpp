// The control interface: injected statuses, call counts, devices and cards added and changed,
// and what it refuses.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <functional>

namespace qvsim::test {
namespace {

using namespace qvkylmgr_api;

using ControlTest = SimTest;

// Each refusal has its own code: an unknown name, a bad argument and a known function the request
// does not fit are told apart.
TEST_F(ControlTest, RefusesWhatItCannotDo)
{
    EXPECT_EQ(qvkylsim_injectStatus("kylManager_nothing", -1, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_injectStatus(nullptr, -1, 0, QVKYLSIM_ONCE), QVKYLSIM_E_INVALID_ARGUMENT);
    // The last argument is how many calls to affect, so 0 would arm nothing and is refused.
    EXPECT_EQ(qvkylsim_injectStatus("kylManager_finalize", -1, 0, 0), QVKYLSIM_E_INVALID_ARGUMENT);
    for (const char* function :
         {"qvqpxi_close", "qvqpxi_destroyItemContainer", "qvqpxi_cancelWaitForInvalidation"})
        EXPECT_EQ(qvkylsim_injectStatus(function, -1, 0, QVKYLSIM_ALWAYS),
                  QVKYLSIM_E_NOT_APPLICABLE)
            << function;
    // This function writes a number and no text, so there is no terminating NUL to leave out.
    EXPECT_EQ(qvkylsim_injectFault("kylManager_getDeviceAttributeI32",
                                   QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0, QVKYLSIM_ONCE),
              QVKYLSIM_E_NOT_APPLICABLE);
    // The text getter takes a buffer and no size argument, so no reported size could grow.
    EXPECT_EQ(qvkylsim_injectFault("kylManager_getDeviceAttributeUTF8", QVKYLSIM_FAULT_SIZE_GROWS,
                                   1, QVKYLSIM_ONCE),
              QVKYLSIM_E_NOT_APPLICABLE);
    // Here the fault does fit the function, which reports a count; the refusal is for growing by
    // 0.
    EXPECT_EQ(qvkylsim_injectFault("kylManager_getDeviceHandles", QVKYLSIM_FAULT_SIZE_GROWS, 0,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_E_INVALID_ARGUMENT);
    // The amount is now valid, so only the fault kind 9 can be the reason for the refusal.
    EXPECT_EQ(qvkylsim_injectFault("kylManager_getDeviceHandles", 9, 1, QVKYLSIM_ONCE),
              QVKYLSIM_E_INVALID_ARGUMENT);
    uint64_t count = 0;
    // The output pointer is valid, so the refusal can only be about the name.
    EXPECT_EQ(qvkylsim_getCallCount("nope", &count), QVKYLSIM_E_UNKNOWN_FUNCTION);
}

// The third argument of an injection is how many calls pass untouched first; the fourth is whether
// it then strikes once or until cleared.
TEST_F(ControlTest, InjectedFailureOnceAlwaysAndAfterSkippedCalls)
{
    LinkSession link;
    const uint32_t card = deviceNamed("KX16-0");
    const auto read = [&] {
        // 77 differs from the card's real kind, 10, so a pair holding 77 proves that the call
        // wrote nothing.
        int32_t value = 77;
        const int32_t status = kylManager_getDeviceAttributeI32(*link, card, kLinkAttrKind, &value);
        return std::pair{status, value};
    };
    const char* const kFunction = "kylManager_getDeviceAttributeI32";

    ASSERT_EQ(qvkylsim_injectStatus(kFunction, -5, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    // A failing call has no effect: its output keeps what the caller put there.
    EXPECT_EQ(read(), (std::pair{-5, 77}));
    EXPECT_EQ(read(), (std::pair{0, 10}));

    // With 2 calls skipped, reads one and two answer 10, the third answers -6, and the fourth
    // works again because the injection is used up.
    ASSERT_EQ(qvkylsim_injectStatus(kFunction, -6, 2, QVKYLSIM_ONCE), QVKYLSIM_OK);
    EXPECT_EQ(read(), (std::pair{0, 10}));
    EXPECT_EQ(read(), (std::pair{0, 10}));
    EXPECT_EQ(read(), (std::pair{-6, 77}));
    EXPECT_EQ(read(), (std::pair{0, 10}));

    ASSERT_EQ(qvkylsim_injectStatus(kFunction, -7, 0, QVKYLSIM_ALWAYS), QVKYLSIM_OK);
    EXPECT_EQ(read().first, -7);
    EXPECT_EQ(read().first, -7);
    // An injection armed for every call does not run out, so it has to be cleared by function name
    // before reads work again.
    ASSERT_EQ(qvkylsim_clearInjectedStatus(kFunction), QVKYLSIM_OK);
    EXPECT_EQ(read().first, 0);
}

TEST_F(ControlTest, InjectedWarningLetsTheCallWork)
{
    // A positive status is a warning: the body still runs and only its successful result is
    // replaced, so a usable session comes back.
    ASSERT_EQ(
        qvkylsim_injectStatus("kylManager_initialize", kKylManWarnUnavailable, 0, QVKYLSIM_ONCE),
        QVKYLSIM_OK);
    uint32_t session = 0;
    EXPECT_EQ(kylManager_initialize(0, &session), kKylManWarnUnavailable);
    EXPECT_NE(session, 0u);
    EXPECT_EQ(kylManager_finalize(session), 0);
    // A warning never hides a failure of the call itself.
    ASSERT_EQ(qvkylsim_injectStatus("kylManager_finalize", 3, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    // The session is already closed, so the body answers a negative status. The injected 3
    // replaces only results of 0 or more, and the failure stands.
    EXPECT_EQ(kylManager_finalize(session), kKylManErrInvalidSession);
    expectContractBreaches({"was closed"});
}

TEST_F(ControlTest, CountsCallsPerFunction)
{
    EXPECT_EQ(callCount("kylManager_initialize"), 0u);
    {
        // Each LinkSession initializes when constructed and finalizes when the block ends, which
        // gives two calls of each function and no finalize before the closing brace.
        LinkSession first;
        LinkSession second;
        EXPECT_EQ(callCount("kylManager_initialize"), 2u);
        EXPECT_EQ(callCount("kylManager_finalize"), 0u);
    }
    EXPECT_EQ(callCount("kylManager_finalize"), 2u);
    // Failing calls count too.
    kylManager_finalize(0);
    // Calls are counted before their body runs, so the refusal of session 0 does not matter: two
    // from the block and this one make 3.
    EXPECT_EQ(callCount("kylManager_finalize"), 3u);
    qvkylsim_resetCallCounts();
    EXPECT_EQ(callCount("kylManager_finalize"), 0u);
    // A count of 0 is reached at once, even with no time to wait; one more call never comes, so
    // the next wait runs out.
    EXPECT_EQ(qvkylsim_waitForCallCount("kylManager_finalize", 0, 0), QVKYLSIM_OK);
    EXPECT_EQ(qvkylsim_waitForCallCount("kylManager_finalize", 1, 1), QVKYLSIM_E_TIMEOUT);
    // Resetting the counts leaves the recorded breaches alone: the one from before the reset is
    // still found here.
    expectContractBreaches({"kylManager_finalize(0x0): session 0x0 was never given out"});
}

TEST_F(ControlTest, DevicesAddedChangedAndRemoved)
{
    LinkSession link;
    uint32_t added = 0;
    // The first argument becomes the kind attribute and the second the name. The new device goes
    // to the end of the handle list.
    ASSERT_EQ(qvkylsim_addDevice(2, "Extra", &added), QVKYLSIM_OK);
    EXPECT_EQ(deviceHandles(*link).back(), added);
    EXPECT_EQ(deviceNumber(*link, added, kLinkAttrKind), 2);
    EXPECT_EQ(deviceNamed("Extra"), added);

    // An attribute holds either a number or a text. Setting a text under the kind's id displaces
    // the number, so the numeric read finds nothing.
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(added, kLinkAttrKind, "now a text"), QVKYLSIM_OK);
    int32_t value = 0;
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*link, added, kLinkAttrKind, &value),
              kKylManErrAttributeUnavailable);
    // Setting an attribute the device did not have creates it; removing it works once, and a
    // second removal reports that it is not there.
    ASSERT_EQ(qvkylsim_setDeviceAttributeI32(added, 0x1006600, 3), QVKYLSIM_OK);
    EXPECT_EQ(deviceNumber(*link, added, 0x1006600), 3);
    ASSERT_EQ(qvkylsim_removeDeviceAttribute(added, 0x1006600), QVKYLSIM_OK);
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*link, added, 0x1006600, &value),
              kKylManErrAttributeUnavailable);
    EXPECT_EQ(qvkylsim_removeDeviceAttribute(added, 0x1006600), QVKYLSIM_E_NOT_FOUND);

    uint32_t unnamed = 0;
    // A null name leaves the name attribute out altogether, so reading it fails instead of giving
    // an empty text.
    ASSERT_EQ(qvkylsim_addDevice(10, nullptr, &unnamed), QVKYLSIM_OK);
    char text[kKylTextBufferSize];
    EXPECT_EQ(kylManager_getDeviceAttributeUTF8(*link, unnamed, kLinkAttrName, text),
              kKylManErrAttributeUnavailable);

    ASSERT_EQ(qvkylsim_removeDevice(added), QVKYLSIM_OK);
    EXPECT_EQ(qvkylsim_removeDevice(added), QVKYLSIM_E_NOT_FOUND);
    // A handle of a removed device is an invalid parameter, which differs from a missing attribute
    // on a device that still exists.
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*link, added, kLinkAttrKind, &value),
              kKylManErrInvalidParam);
    // Four devices from the topology plus two added minus one removed leaves 5.
    EXPECT_EQ(deviceHandles(*link).size(), 5u);
    EXPECT_EQ(qvkylsim_findDevice("Extra", &added), QVKYLSIM_E_NOT_FOUND);
}

TEST_F(ControlTest, ChassisTextReachesTheSwitchboxUnlessItHasItsOwn)
{
    LinkSession link;
    const uint32_t switchbox = deviceNamed("Switchbox-0");
    // The switchbox sits in chassis 1 and has no chassis text of its own, so it shows the changed
    // text at once.
    ASSERT_EQ(qvkylsim_setChassisText(1, "Chassis 1: changed"), QVKYLSIM_OK);
    EXPECT_EQ(deviceText(*link, switchbox, kLinkAttrChassisText), "Chassis 1: changed");
    // A text set on the device itself takes precedence over the one from its chassis.
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(switchbox, kLinkAttrChassisText, "own"), QVKYLSIM_OK);
    EXPECT_EQ(deviceText(*link, switchbox, kLinkAttrChassisText), "own");
    // The topology has only chassis 1, and setting a text does not create another.
    EXPECT_EQ(qvkylsim_setChassisText(2, "none"), QVKYLSIM_E_NOT_FOUND);
}

// An attribute made unavailable reads so on every read, whatever the device would report
// otherwise, until the control interface sets it again.
TEST_F(ControlTest, AttributeMadeUnavailableStaysSoUntilSetAgain)
{
    LinkSession link;
    const uint32_t card = deviceNamed("KX16-0");
    const uint32_t switchbox = deviceNamed("Switchbox-0");
    // True only when both the numeric and the text read fail and both overwrite their output, with
    // -1 and "_". This differs from an injected failure, which leaves the outputs untouched.
    const auto readsUnavailable = [&](uint32_t device, uint32_t attribute) {
        int32_t number = 0;
        char text[kKylTextBufferSize];
        return kylManager_getDeviceAttributeI32(*link, device, attribute, &number) ==
                   kKylManErrAttributeUnavailable &&
               number == -1 &&
               kylManager_getDeviceAttributeUTF8(*link, device, attribute, text) ==
                   kKylManErrAttributeUnavailable &&
               std::string(text) == "_";
    };
    struct Case {
        const char* what;
        uint32_t device;
        uint32_t attribute;
        // Puts a value back through the control interface, with the setter that fits the
        // attribute's type.
        std::function<int32_t()> setAgain;
    };
    // The cases cover a stored number, a stored text, a text taken from the chassis and an
    // attribute that did not exist before.
    const Case kCases[] = {
        {"a number", card, kLinkAttrPciBus,
         [&] { return qvkylsim_setDeviceAttributeI32(card, kLinkAttrPciBus, 3); }},
        {"a text", card, kLinkAttrName,
         [&] { return qvkylsim_setDeviceAttributeText(card, kLinkAttrName, "KX16-0"); }},
        {"the chassis text a switchbox takes from its chassis", switchbox, kLinkAttrChassisText,
         [&] { return qvkylsim_setDeviceAttributeText(switchbox, kLinkAttrChassisText, "own"); }},
        {"one the device never had", card, 0x7654321,
         [&] { return qvkylsim_setDeviceAttributeI32(card, 0x7654321, 1); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(qvkylsim_makeDeviceAttributeUnavailable(c.device, c.attribute), QVKYLSIM_OK);
        EXPECT_TRUE(readsUnavailable(c.device, c.attribute));
        // The second read shows that the state is lasting and not used up by the first.
        EXPECT_TRUE(readsUnavailable(c.device, c.attribute));
        ASSERT_EQ(c.setAgain(), QVKYLSIM_OK);
        // One working type is enough here: after a number is set the text read may still fail, and
        // the other way round.
        EXPECT_FALSE(readsUnavailable(c.device, c.attribute));
    }

    // A new chassis text does not bring the switchbox's back: only setting its own does.
    ASSERT_EQ(qvkylsim_removeDeviceAttribute(switchbox, kLinkAttrChassisText), QVKYLSIM_OK);
    // The "own" text left by the third case was removed just before, so the chassis text would
    // show through if this mark did not block it.
    ASSERT_EQ(qvkylsim_makeDeviceAttributeUnavailable(switchbox, kLinkAttrChassisText),
              QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_setChassisText(1, "Chassis 1: changed"), QVKYLSIM_OK);
    EXPECT_TRUE(readsUnavailable(switchbox, kLinkAttrChassisText));
    // Other attributes and devices are left alone.
    EXPECT_EQ(deviceText(*link, switchbox, kLinkAttrName), "Switchbox-0");
    EXPECT_EQ(qvkylsim_makeDeviceAttributeUnavailable(kKylInvalidDeviceHandle, kLinkAttrName),
              QVKYLSIM_E_NOT_FOUND);
}

TEST_F(ControlTest, CardsAddedAndRemoved)
{
    CabledSession cabled;
    uint16_t id = 0;
    ASSERT_EQ(qvkylsim_addCabledPcieCard(5, 0, 0, &id), QVKYLSIM_OK);
    // A PCI location holds one card. The refused call must also leave id alone, since the lookup
    // below compares against the first card's id.
    EXPECT_EQ(qvkylsim_addCabledPcieCard(5, 0, 0, &id), QVKYLSIM_E_INVALID_ARGUMENT);
    uint16_t found = 0;
    ASSERT_EQ(qvkylsim_findCabledPcieCard(5, 0, 0, &found), QVKYLSIM_OK);
    EXPECT_EQ(found, id);
    uint16_t opened = 0;
    ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, 5, 0, 0, &opened), 0);
    EXPECT_EQ(opened, id);
    ASSERT_EQ(qvkylsim_setCardAttributeText(id, 0x10000200, ""), QVKYLSIM_OK);
    uint64_t size = 0;
    // A null buffer asks for the size needed. For an empty text that is 1, the terminating NUL.
    EXPECT_EQ(CabledPcie_GetAttributeUTF8(*cabled, id, 0x10000200, nullptr, &size),
              qvcpcie_api::kCabledPcieErrBufferTooSmall);
    EXPECT_EQ(size, 1u);
    ASSERT_EQ(qvkylsim_setCardAttributeU32(id, 7, 9), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_removeCardAttribute(id, 7), QVKYLSIM_OK);
    EXPECT_EQ(qvkylsim_removeCardAttribute(id, 7), QVKYLSIM_E_NOT_FOUND);

    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 1u);
    // Removing a card also drops its open handle: the count falls from 1 to 0, and closing it
    // afterwards finds nothing open.
    ASSERT_EQ(qvkylsim_removeCabledPcieCard(id), QVKYLSIM_OK);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, id), qvcpcie_api::kCabledPcieErrDeviceNotOpen);
    EXPECT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, 5, 0, 0, &opened),
              qvcpcie_api::kCabledPcieErrNoDevice);
}

TEST_F(ControlTest, ResetForgetsSessionsAndBehaviour)
{
    uint32_t session = 0;
    ASSERT_EQ(kylManager_initialize(0, &session), 0);
    ASSERT_EQ(qvkylsim_injectStatus("kylManager_getDeviceHandles", -9, 0, QVKYLSIM_ALWAYS),
              QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    uint64_t count = 0;
    // The answer is an invalid session and not -9, so the reset dropped the injection along with
    // the session. Using a session forgotten by a reset is no contract breach, so none is expected
    // here.
    EXPECT_EQ(kylManager_getDeviceHandles(session, nullptr, &count), kKylManErrInvalidSession);
    EXPECT_EQ(callCount("kylManager_getDeviceHandles"), 1u);
    LinkSession link;
    EXPECT_EQ(deviceHandles(*link).size(), 4u);
    const QvKylSimOpenCounts counts = openCounts();
    // Only the session opened after the reset counts; the earlier one was never finalized, yet it
    // is gone.
    EXPECT_EQ(counts.linkManagerSessions, 1u);
    EXPECT_EQ(counts.chassisHandles, 0u);
}

TEST_F(ControlTest, TopologyErrorCopiesWhatFits)
{
    // An unclosed brace is not valid JSON, so the load is refused and leaves an error text to
    // read.
    ASSERT_EQ(qvkylsim_loadTopologyText("{"), QVKYLSIM_E_TOPOLOGY_REFUSED);
    const std::size_t length = qvkylsim_getTopologyError(nullptr, 0);
    // The text must be longer than the 6-byte buffer below, or nothing would be cut.
    ASSERT_GT(length, 10u);
    char small[6];
    // The return value is the full length even when the copy is cut: 6 bytes hold five characters
    // and the NUL.
    EXPECT_EQ(qvkylsim_getTopologyError(small, sizeof small), length);
    EXPECT_STREQ(small, "topol");
}

} // namespace
} // namespace qvsim::test

namespace qvsim::test {
namespace {

// What the driver-call hooks of the next test saw, on the thread that makes the calls.
thread_local int t_insideCall = 0;
thread_local int t_begins = 0;
thread_local int t_ends = 0;
// Set when the caller's reallocate callback runs between a begin and its end hook, and not cleared
// again.
thread_local bool t_recordGrewInside = false;

void beginCall()
{
    ++t_insideCall;
    ++t_begins;
}

void endCall()
{
    --t_insideCall;
    ++t_ends;
}

// Stands in for the record's usual callback: it notes whether a driver call is still open, then
// lets TestStatus do the growing.
bool growNotingWhere(qverr::Status* record, uint32_t capacity) noexcept
{
    if (t_insideCall != 0) t_recordGrewInside = true;
    return TestStatus::reallocate(record, capacity);
}

TEST_F(ControlTest, DriverCallHooksPairAroundEachCallAndLeaveTheCallersRecordOut)
{
    // The hooks are set as a pair or cleared as a pair; one alone would leave begins and ends
    // unbalanced.
    EXPECT_EQ(qvkylsim_setDriverCallHooks(&beginCall, nullptr), QVKYLSIM_E_INVALID_ARGUMENT);
    ASSERT_EQ(qvkylsim_setDriverCallHooks(&beginCall, &endCall), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK); // the hooks stay
    {
        LinkSession link; // initialize, then finalize
        int32_t kind = 0;
        EXPECT_EQ(kylManager_getDeviceAttributeI32(*link, deviceNamed("KX16-0"), 0x1006700, &kind),
                  0);
    }
    // Initialize, one attribute read and finalize make 3 pairs, so looking up the device by name
    // adds none.
    EXPECT_EQ(t_begins, 3);
    EXPECT_EQ(t_ends, 3);

    // A failing chassis query writes its caller's record through the caller's callback after
    // the end hook.
    TestStatus failed;
    failed.status.reallocate = &growNotingWhere;
    // Session 0x5EED was never opened, so the query fails, answers 0 and has an error to write
    // into the record.
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(0x5EED, 0, failed.record()), 0u);
    EXPECT_LT(failed.status.code, 0);
    // Without this check the next one could pass merely because the callback never ran.
    EXPECT_GT(failed.reallocations, 0);
    EXPECT_FALSE(t_recordGrewInside);
    EXPECT_EQ(t_begins, 4);
    EXPECT_EQ(t_ends, 4);
    EXPECT_EQ(t_insideCall, 0);

    ASSERT_EQ(qvkylsim_setDriverCallHooks(nullptr, nullptr), QVKYLSIM_OK);
    // With the hooks cleared this call leaves the count at 4, but its breach is still recorded.
    qvqpxi_close(0x5EED);
    EXPECT_EQ(t_begins, 4);
    expectContractBreaches(
        {"qvqpxi_waitForSessionInvalidation(0x5eed, 0x0)", "qvqpxi_close(0x5eed)"});
}

} // namespace
} // namespace qvsim::test
