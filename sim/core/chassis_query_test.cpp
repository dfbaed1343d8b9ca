// The chassis query library's contract: the caller's status record, grown only through its own
// callback; the chassis description and its iteration; and the session wait, which blocks until
// the session is invalidated or the wait is cancelled.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <watchdog.h>

#include <thread>

namespace qvsim::test {
namespace {

using namespace qvqpxi_api;

// Gives each test an open session and, after closing it, expects no chassis handle to be left. A
// test therefore has to close each item, container and duplicate it opens.
class ChassisQueryTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        m_session = qvqpxi_openPXISession(0, m_status.record());
        ASSERT_NE(m_session, 0u);
    }

    void TearDown() override
    {
        // After a test that called qvkylsim_reset this handle is a forgotten one, which closeItem
        // lets pass without a breach.
        qvqpxi_close(m_session);
        EXPECT_EQ(openCounts().chassisHandles, 0u) << "a test left a handle open";
        SimTest::TearDown();
    }

    // The items of a container, each opened and closed again; their texts.
    std::vector<std::string> textsOf(uintptr_t item, uint32_t kind)
    {
        TestStatus status;
        const uintptr_t container = qvqpxi_getItemContainer(item, kind, status.record());
        std::vector<std::string> texts;
        uint64_t position = qvqpxi_ItemIterator_begin(container, status.record());
        while (position != qvqpxi_ItemIterator_end(container, status.record()) &&
               status.status.code == 0) {
            const uintptr_t element =
                qvqpxi_ItemIterator_nextItem(container, &position, status.record());
            // The text is copied into a std::string before the element is closed, because the
            // pointer leads into the handle's own item and ends with it.
            texts.emplace_back(reinterpret_cast<const char*>(
                qvqpxi_getStringAttribute(element, kQpxiAttrText, status.record())));
            qvqpxi_close(element);
        }
        EXPECT_EQ(status.status.code, 0) << status.text();
        qvqpxi_destroyItemContainer(container);
        return texts;
    }

    TestStatus m_status;
    uintptr_t m_session = 0;
};

TEST_F(ChassisQueryTest, SuccessLeavesTheRecordAlone)
{
    // The record was already used by the open in SetUp, so these values show that a successful
    // call wrote nothing to it.
    EXPECT_EQ(m_status.status.code, 0);
    EXPECT_EQ(m_status.reallocations, 0);
    EXPECT_EQ(m_status.status.text, nullptr);
}

TEST_F(ChassisQueryTest, FailureGrowsTheRecordThroughItsCallbackAndKeepsItsInvariant)
{
    TestStatus status;
    EXPECT_EQ(qvqpxi_openChassisByNumber(m_session, 7, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrNotFound);
    EXPECT_EQ(status.reallocations, 1);
    EXPECT_TRUE(status.keepsInvariant());
    const std::string text = status.text();
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
    EXPECT_NE(text.find("\"error_constant\":\"kQpxiErrNotFound\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"function\":\"qvqpxi_openChassisByNumber\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"component\":\"qvqpxi\""), std::string::npos) << text;

    // A second failure does not replace the first: the first error wins.
    EXPECT_EQ(qvqpxi_openSlotByNumber(0x1234, 1, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrNotFound);
    EXPECT_EQ(status.text(), text);
    // The breach is recorded although the status keeps its first error. 0x1234 lies below the
    // first handle value, so it counts as never given out and not as closed.
    expectContractBreaches(
        {"qvqpxi_openSlotByNumber(0x1234, 0x1): handle 0x1234 was never given out"});
}

TEST_F(ChassisQueryTest, ExistingTextIsReplacedWithinTheRoomItHas)
{
    TestStatus status;
    ASSERT_TRUE(TestStatus::reallocate(status.record(), 1024));
    // Making the room counted as a reallocation too. With the counter back at 0, the check below
    // covers only what the library asks for.
    status.reallocations = 0;
    EXPECT_EQ(qvqpxi_openChassisByNumber(m_session, 9, status.record()), 0u);
    EXPECT_EQ(status.reallocations, 0);
    EXPECT_EQ(status.status.capacity, 1024u);
    EXPECT_TRUE(status.keepsInvariant());
    EXPECT_NE(status.text().find("kQpxiErrNotFound"), std::string::npos);
}

TEST_F(ChassisQueryTest, RecordsThatCannotGrowGetTheCodeWithoutText)
{
    struct Case {
        bool refuse;
        bool answerWithout;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        TestStatus status;
        status.refuse = c.refuse;
        status.answerWithout = c.answerWithout;
        EXPECT_EQ(qvqpxi_openChassisByNumber(m_session, 9, status.record()), 0u);
        EXPECT_EQ(status.status.code, kQpxiErrNotFound);
        EXPECT_EQ(status.status.text, nullptr);
        // The callback is asked once and not again after it fails to give room; the code arrives
        // all the same.
        EXPECT_EQ(status.reallocations, 1);
    }
    // No record at all.
    EXPECT_EQ(qvqpxi_openChassisByNumber(m_session, 9, nullptr), 0u);
    // With no record there is nowhere to put the code, so the failure shows only in the answer 0
    // and in this breach.
    expectContractBreaches({"status is null"});
}

TEST_F(ChassisQueryTest, WarningRecordTakesAnError)
{
    TestStatus status;
    // A code above 0 is a warning and gives way to an error, whereas an error already in the
    // record stays.
    status.status.code = 12;
    EXPECT_EQ(qvqpxi_openChassisByNumber(m_session, 9, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrNotFound);
}

TEST_F(ChassisQueryTest, InjectedStatusReachesTheRecord)
{
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", -1234, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    TestStatus status;
    EXPECT_EQ(qvqpxi_openPXISession(0, status.record()), 0u);
    EXPECT_EQ(status.status.code, -1234);
    EXPECT_TRUE(status.keepsInvariant());

    // A positive status is only a warning: the call still does its work, so this session is real
    // and has to be closed, while the injected -1234 above left no handle behind.
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", 55, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    TestStatus warned;
    const uintptr_t session = qvqpxi_openPXISession(0, warned.record());
    EXPECT_NE(session, 0u);
    EXPECT_EQ(warned.status.code, 55);
    qvqpxi_close(session);
}

TEST_F(ChassisQueryTest, DescribesTheChassisItsSlotsAndDevices)
{
    EXPECT_EQ(textsOf(m_session, kQpxiContainerChassis).size(), 1u);
    TestStatus status;
    const uintptr_t chassis = qvqpxi_openChassisByNumber(m_session, 1, status.record());
    EXPECT_EQ(qvqpxi_getU32Attribute(chassis, kQpxiAttrSlotCount, status.record()), 18u);
    EXPECT_EQ(textsOf(chassis, kQpxiContainerSlots).size(), 18u);
    EXPECT_EQ(textsOf(chassis, kQpxiContainerTriggerBridges).size(), 3u);

    const uintptr_t slot = qvqpxi_openSlotByNumber(chassis, 2, status.record());
    EXPECT_EQ(textsOf(slot, kQpxiContainerDevices), std::vector<std::string>{"Switchbox-0"});
    // Slot 5 exists but holds nothing, so it opens without error and its container is empty.
    const uintptr_t empty = qvqpxi_openSlotByNumber(chassis, 5, status.record());
    EXPECT_TRUE(textsOf(empty, kQpxiContainerDevices).empty());
    ASSERT_EQ(status.status.code, 0) << status.text();

    // From here the test walks back up: the device at bus 6, device 17, function 5 leads to slot
    // 2, and that slot to chassis 1.
    const uintptr_t device =
        qvqpxi_openDeviceByAddr(m_session, qpxiDeviceAddress(6, 17, 5), status.record());
    EXPECT_EQ(qvqpxi_getU32Attribute(device, kQpxiAttrItemKind, status.record()), kQpxiKindDevice);
    EXPECT_EQ(qvqpxi_getU32Attribute(device, kQpxiAttrPciBus, status.record()), 6u);
    const uintptr_t home = qvqpxi_openContainingItem(device, kQpxiContainingSlot, status.record());
    EXPECT_EQ(qvqpxi_getU32Attribute(home, kQpxiAttrNumber, status.record()), 2u);
    const uintptr_t homeChassis =
        qvqpxi_openContainingItem(home, kQpxiContainingChassis, status.record());
    EXPECT_EQ(qvqpxi_getU32Attribute(homeChassis, kQpxiAttrNumber, status.record()), 1u);
    EXPECT_EQ(status.status.code, 0) << status.text();

    for (const uintptr_t item : {chassis, slot, empty, device, home, homeChassis})
        qvqpxi_close(item);
}

TEST_F(ChassisQueryTest, IterationPastTheEndAndStaleHandlesFail)
{
    TestStatus status;
    const uintptr_t container =
        qvqpxi_getItemContainer(m_session, kQpxiContainerChassis, status.record());
    // Starting at the end position makes the very first step fail, with no need to walk the
    // container.
    uint64_t position = qvqpxi_ItemIterator_end(container, status.record());
    EXPECT_EQ(qvqpxi_ItemIterator_nextItem(container, &position, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrIteratorEnd);
    qvqpxi_destroyItemContainer(container);

    TestStatus stale;
    // The answer 0 is also what a good container gives, so the status code is what shows the
    // failure.
    EXPECT_EQ(qvqpxi_ItemIterator_begin(container, stale.record()), 0u);
    EXPECT_EQ(stale.status.code, kQpxiErrInvalidHandle);
    TestStatus wrongKind;
    // A session holds no slots. That is a wrong parameter on a good handle and no breach, so the
    // list below names only the begin call.
    EXPECT_EQ(qvqpxi_getItemContainer(m_session, kQpxiContainerSlots, wrongKind.record()), 0u);
    EXPECT_EQ(wrongKind.status.code, kQpxiErrInvalidParam);
    expectContractBreaches({"qvqpxi_ItemIterator_begin(0x"});
}

TEST_F(ChassisQueryTest, DuplicatesAreHandlesOfTheirOwn)
{
    TestStatus status;
    const uintptr_t chassis = qvqpxi_openChassisByNumber(m_session, 1, status.record());
    const uintptr_t copy = qvqpxi_duplicate(chassis, status.record());
    EXPECT_NE(copy, chassis);
    qvqpxi_close(chassis);
    EXPECT_EQ(qvqpxi_getU32Attribute(copy, kQpxiAttrNumber, status.record()), 1u);
    qvqpxi_close(copy);
    EXPECT_EQ(status.status.code, 0) << status.text();
    // The one handle left is the fixture's session; the chassis and its copy are both closed.
    EXPECT_EQ(openCounts().chassisHandles, 1u);
}

TEST_F(ChassisQueryTest, WaitAnswersFlagsThatStay)
{
    TestStatus status;
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(m_session, 0, status.record()), 0u);
    uint32_t invalidated = 0;
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(&invalidated), QVKYLSIM_OK);
    EXPECT_EQ(invalidated, 1u);
    // The wait has no limit, so if it missed the flag it would hang; the watchdog turns that into
    // a failure.
    qvtest::finishesWithin(
        [&] {
            EXPECT_EQ(
                qvqpxi_waitForSessionInvalidation(m_session, kQpxiWaitForever, status.record()),
                kQpxiFlagInvalidated);
        },
        "a wait on an invalidated session");
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(m_session, 0, status.record()),
              kQpxiFlagInvalidated);
    qvqpxi_cancelWaitForInvalidation(m_session);
    // Cancelling adds its flag to the one already set, and neither wait before this one cleared
    // anything.
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(m_session, 0, status.record()),
              kQpxiFlagInvalidated | kQpxiFlagCancelled);
    EXPECT_EQ(status.status.code, 0);

    // A fresh session starts valid; a duplicate shares its session's state.
    const uintptr_t fresh = qvqpxi_openPXISession(0, status.record());
    const uintptr_t same = qvqpxi_duplicate(fresh, status.record());
    qvqpxi_cancelWaitForInvalidation(same);
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(fresh, 0, status.record()), kQpxiFlagCancelled);
    // Three handles are open but only two sessions: the fixture's, and the one that fresh and same
    // share.
    EXPECT_EQ(openCounts().chassisSessions, 2u);
    qvqpxi_close(fresh);
    qvqpxi_close(same);
}

// A thread that waits on a session without limit, and what the wait answered.
class Waiter {
public:
    explicit Waiter(uintptr_t session)
        : m_thread([this, session] {
              m_flags =
                  qvqpxi_waitForSessionInvalidation(session, kQpxiWaitForever, m_status.record());
          })
    {
        // Once the call has started, whatever happens next is seen by the wait: the flags stay.
        EXPECT_EQ(qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", 1, 30000),
                  QVKYLSIM_OK);
    }
    uint32_t join()
    {
        // The flags are read only after the thread has ended, so the two threads never touch them
        // at once.
        qvtest::joinWithin(m_thread, "the waiting thread");
        return m_flags;
    }
    // To be read after join, since the waiting thread may write the record until then.
    int32_t code() const { return m_status.status.code; }

private:
    TestStatus m_status;
    // Starts at a value no test expects, so that an answer of 0 must have come from the wait
    // itself.
    uint32_t m_flags = 0xDEAD;
    // Declared last because members are built in this order: the thread writes the status and the
    // flags as it runs, so both must exist before it starts.
    std::thread m_thread;
};

TEST_F(ChassisQueryTest, WaitBlocksUntilTheSessionIsInvalidated)
{
    Waiter waiter(m_session);
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    EXPECT_EQ(waiter.join(), kQpxiFlagInvalidated);
}

TEST_F(ChassisQueryTest, WaitBlocksUntilCancelledFromAnotherThread)
{
    Waiter waiter(m_session);
    qvqpxi_cancelWaitForInvalidation(m_session);
    EXPECT_EQ(waiter.join(), kQpxiFlagCancelled);
}

TEST_F(ChassisQueryTest, WaitEndsWhenItsSessionIsClosedElsewhere)
{
    // The test closes this session itself. Using the fixture's would make TearDown close it a
    // second time, which is a breach.
    const uintptr_t session = qvqpxi_openPXISession(0, m_status.record());
    Waiter waiter(session);
    qvqpxi_close(session);
    // Closing sets no flag, so the wait answers 0 and the code in the record tells it apart from a
    // timeout.
    EXPECT_EQ(waiter.join(), 0u);
    EXPECT_EQ(waiter.code(), kQpxiErrInvalidHandle);
    // A real library would free the session under the wait.
    expectContractBreaches({"is closed while 1 call on it is under way"});
}

TEST_F(ChassisQueryTest, ATopologyLoadIsAChassisChange)
{
    Waiter waiter(m_session);
    ASSERT_EQ(qvkylsim_resetTopology(), QVKYLSIM_OK);
    // Loading a topology invalidates the session but does not close it, so TearDown can still
    // close the handle as usual.
    EXPECT_EQ(waiter.join(), kQpxiFlagInvalidated);
}

TEST_F(ChassisQueryTest, ResetEndsAWait)
{
    Waiter waiter(m_session);
    ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    // The reset marks the session both invalidated and closed; the wait looks at the flags first
    // and so ends without an error.
    EXPECT_EQ(waiter.join(), kQpxiFlagInvalidated);
    // The session went with the reset.
    TestStatus status;
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(m_session, 0, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrInvalidHandle);
}

TEST_F(ChassisQueryTest, WaitWithATimeoutEndsWithoutFlags)
{
    TestStatus status;
    // A timeout is no failure: the answer is 0 and the code stays 0 as well.
    EXPECT_EQ(qvqpxi_waitForSessionInvalidation(m_session, 1, status.record()), 0u);
    EXPECT_EQ(status.status.code, 0);
}

} // namespace
} // namespace qvsim::test
