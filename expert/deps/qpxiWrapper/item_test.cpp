/*
 * Runs the item classes against the simulated chassis library and checks both what they answer and
 * what they leave open. The fixture opens one session per test and records the handle count as a
 * baseline. Tests then open, copy, list or fail items, and compare call counters and open handles
 * with that baseline. Failures are injected into named library functions, at the first call or
 * partway through a listing, to show that unwinding closes what was already opened.
 */
#include "chassis_items.h"
#include "session.h"

#include "testing/qpxi_test_support.h"

#include "deps/testing/driver_status_expectations.h"
#include "qvdrivers/qvqpxi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qvqpxi;
using namespace qvqpxi_api;
using driver_test::memberOf;
using driver_test::thrownStatus;

namespace {

// The default simulated system: chassis 1 with 18 slots and 3 trigger bridges; the switchbox
// "Switchbox-0" (PCI 06:11.5) sits in slot 2, the system controller in slot 1.
constexpr uint32_t kChassis = 1;
constexpr uint32_t kSwitchboxSlot = 2;
constexpr uint32_t kEmptySlot = 5;

// Keeps a session open for the whole test. The baseline is read after the session opens, so
// whatever the session itself holds is not mistaken for a leak.
class ItemTest : public qpxi_test::QpxiTest {
protected:
    void SetUp() override
    {
        QpxiTest::SetUp();
        session = Session::open(*library);
        // Every handle a test opens is closed again by the time its items are gone.
        handlesAtStart = openCounts().chassisHandles;
    }
    void TearDown() override
    {
        // The session closes its handle through the library, so it has to go before the base
        // fixture is torn down.
        session.reset();
        QpxiTest::TearDown();
    }

    // The address 06:11.5 is hexadecimal, so device 0x11 is passed as 17. In the layout that
    // Session::openDeviceByAddr expects, the three numbers make 0x061105. Each call opens a new
    // handle, which the returned device owns.
    Device switchbox() const { return session->openDeviceByAddr(qpxiDeviceAddress(6, 17, 5)); }

    boost::shared_ptr<Session> session;
    uint32_t handlesAtStart = 0;
};

// Keeps the order of the list, so comparing the result also checks the order in which the library
// answered the slots.
std::vector<uint32_t> numbersOf(const std::vector<Slot>& slots)
{
    std::vector<uint32_t> numbers;
    for (const Slot& slot : slots)
        numbers.push_back(slot.getU32Attribute(kQpxiAttrNumber));
    return numbers;
}

} // namespace

TEST_F(ItemTest, WalksTheChassisDescription)
{
    {
        // The enclosing block ends the life of these lists before the handle count is compared;
        // inside it their handles are still open.
        const std::vector<Chassis> chassis = session->getChassis();
        ASSERT_EQ(chassis.size(), 1u);
        EXPECT_EQ(chassis[0].getU32Attribute(kQpxiAttrNumber), kChassis);
        EXPECT_EQ(chassis[0].getStringAttribute(kQpxiAttrText),
                  "Chassis 1: QV PXIe-C18, 18 slots, system controller in slot 1");

        const std::vector<Slot> slots = chassis[0].getSlots();
        std::vector<uint32_t> expected;
        for (uint32_t number = 1; number <= 18; ++number)
            expected.push_back(number);
        EXPECT_EQ(numbersOf(slots), expected);
        EXPECT_EQ(chassis[0].getTriggerBridges().size(), 3u);
        // The generic listing gives plain items for the same container kind, so its size must
        // match the typed one.
        EXPECT_EQ(chassis[0].getContainedItems(kQpxiContainerSlots).size(), 18u);

        // Slot numbers start at 1 and the list at index 0, so slot 2 is found at index 1.
        const std::vector<Device> devices = slots[kSwitchboxSlot - 1].getDevices();
        ASSERT_EQ(devices.size(), 1u);
        EXPECT_EQ(devices[0].getStringAttribute(kQpxiAttrText), "Switchbox-0");
        EXPECT_EQ(devices[0].getAddress(), (std::array<uint32_t, 4>{0, 6, 17, 5}));
        // From here the walk goes upwards: device to slot, then device, slot and trigger bridge to
        // the chassis, each through a newly opened handle.
        EXPECT_EQ(devices[0].getSlot().getU32Attribute(kQpxiAttrNumber), kSwitchboxSlot);
        EXPECT_EQ(devices[0].getChassis().getU32Attribute(kQpxiAttrNumber), kChassis);
        EXPECT_EQ(slots[0].getChassis().getU32Attribute(kQpxiAttrNumber), kChassis);
        EXPECT_EQ(chassis[0].getTriggerBridges()[2].getChassis().getU32Attribute(kQpxiAttrNumber),
                  kChassis);

        EXPECT_EQ(switchbox().getStringAttribute(kQpxiAttrText), "Switchbox-0");
        EXPECT_EQ(session->openChassisByNumber(kChassis).getU32Attribute(kQpxiAttrSlotCount), 18u);
        EXPECT_EQ(session->getU32Attribute(kQpxiAttrItemKind), kQpxiKindSession);
    }
    EXPECT_EQ(openCounts().chassisHandles, handlesAtStart);
    // Every container was destroyed after its listing.
    EXPECT_EQ(callsOf("qvqpxi_destroyItemContainer"), callsOf("qvqpxi_getItemContainer"));
}

TEST_F(ItemTest, EmptyContainerGivesAnEmptyListAndIsDestroyed)
{
    // Slot 5 is at index 4. It is copied out of a temporary list, which duplicates its handle, and
    // the list's own handles are closed at the end of this statement. The counters are reset only
    // after that, so they show the device listing alone.
    const Slot slot = session->openChassisByNumber(kChassis).getSlots()[kEmptySlot - 1];
    qvkylsim_resetCallCounts();
    EXPECT_TRUE(slot.getDevices().empty());
    EXPECT_EQ(callsOf("qvqpxi_getItemContainer"), 1u);
    // The begin and end positions are equal, so the loop in listContained stops before asking for
    // an item.
    EXPECT_EQ(callsOf("qvqpxi_ItemIterator_nextItem"), 0u);
    EXPECT_EQ(callsOf("qvqpxi_destroyItemContainer"), 1u);
}

// Each listed item keeps a duplicate of the handle its iteration answered, which is closed.
TEST_F(ItemTest, ListedItemsHoldHandlesOfTheirOwn)
{
    const Chassis chassis = session->openChassisByNumber(kChassis);
    qvkylsim_resetCallCounts();
    const std::vector<TriggerBridge> bridges = chassis.getTriggerBridges();
    EXPECT_EQ(callsOf("qvqpxi_ItemIterator_nextItem"), 3u);
    EXPECT_EQ(callsOf("qvqpxi_ItemIterator_end"), 4u); // asked afresh each round
    // One duplicate per bridge, made when the item is pushed into the vector. A growing vector
    // copies its elements unless their move is noexcept, so this count could rise if moves were
    // allowed to throw.
    EXPECT_EQ(callsOf("qvqpxi_duplicate"), 3u);
    EXPECT_EQ(callsOf("qvqpxi_close"), 3u);
    // On top of the baseline stand the chassis held by this test and the three listed bridges; the
    // iteration's own handles are gone.
    EXPECT_EQ(openCounts().chassisHandles, handlesAtStart + 1 + 3);
}

TEST_F(ItemTest, CopiesDuplicateAndMovesTakeOver)
{
    {
        const Chassis chassis = session->openChassisByNumber(kChassis);
        qvkylsim_resetCallCounts();

        Chassis copy = chassis;
        EXPECT_EQ(callsOf("qvqpxi_duplicate"), 1u);
        EXPECT_NE(copy.handle(), chassis.handle());
        EXPECT_EQ(copy.getU32Attribute(kQpxiAttrNumber), kChassis);

        Chassis moved = std::move(copy);
        // Reading the moved-from item is well defined here: the move sets its handle to 0.
        EXPECT_TRUE(copy.isEmpty());
        EXPECT_EQ(callsOf("qvqpxi_duplicate"), 1u);
        EXPECT_EQ(moved.getU32Attribute(kQpxiAttrNumber), kChassis);

        // Starts out empty, so the first assignment has no handle to close.
        Chassis assigned(*library, 0);
        // Copy assignment goes through a temporary, which is the second duplicate. The temporary
        // is then moved from, so its destruction closes nothing.
        assigned = chassis;
        EXPECT_EQ(assigned.getU32Attribute(kQpxiAttrNumber), kChassis);
        assigned = std::move(moved);
        EXPECT_EQ(callsOf("qvqpxi_close"), 1u); // the handle assigned over

        // An empty item copies as empty, without the library.
        const Item empty(*library, 0);
        const Item emptyCopy = empty;
        EXPECT_TRUE(emptyCopy.isEmpty());
        // Still the two from before: one for copy and one for the assignment from chassis.
        EXPECT_EQ(callsOf("qvqpxi_duplicate"), 2u);
    }
    EXPECT_EQ(openCounts().chassisHandles, handlesAtStart);
}

// A failing library call throws the library's own status and text, and what was opened on the
// way is closed again: no handle (item or container) stays open in the library.
TEST_F(ItemTest, LibraryFailuresAreThrownAsTheLibraryWroteThem)
{
    constexpr int32_t kInjected = -375099;
    struct Case {
        const char* name;
        const char* function; // null: the library's own refusal
        // Calls of the function that succeed before the injected failure begins. With 5, the sixth
        // call is the first to fail, when five items are already in the list and must be closed
        // too.
        uint32_t skipCalls;
        int32_t code;
        std::function<void()> call;
    };
    // The answered list is dropped at once, so a case that leaves handles open can only have lost
    // them on the failure path.
    const auto listSlots = [&] { session->openChassisByNumber(kChassis).getSlots(); };
    const Case cases[] = {
        {"unknown chassis", nullptr, 0, kQpxiErrNotFound,
         [&] { session->openChassisByNumber(99); }},
        {"absent attribute", nullptr, 0, kQpxiErrAttributeUnavailable,
         [&] { session->getStringAttribute(0x7777); }},
        {"no device at the address", nullptr, 0, kQpxiErrNotFound,
         [&] { session->openDeviceByAddr(qpxiDeviceAddress(0x42, 0, 0)); }},
        {"open device", "qvqpxi_openDeviceByAddr", 0, kInjected, [&] { switchbox(); }},
        {"containing slot", "qvqpxi_openContainingItem", 0, kInjected,
         [&] { switchbox().getSlot(); }},
        {"number attribute", "qvqpxi_getU32Attribute", 0, kInjected,
         [&] { switchbox().getAddress(); }},
        {"text attribute", "qvqpxi_getStringAttribute", 0, kInjected,
         [&] { switchbox().getStringAttribute(kQpxiAttrText); }},
        {"copy", "qvqpxi_duplicate", 0, kInjected,
         [&] {
             // The first device is open when the copy fails, so unwinding has to close it.
             const Device device = switchbox();
             const Device copy = device;
         }},
        {"container", "qvqpxi_getItemContainer", 0, kInjected, listSlots},
        {"iteration start", "qvqpxi_ItemIterator_begin", 0, kInjected, listSlots},
        {"iteration end midway", "qvqpxi_ItemIterator_end", 5, kInjected, listSlots},
        {"next item midway", "qvqpxi_ItemIterator_nextItem", 5, kInjected, listSlots},
        {"duplicate of a listed item midway", "qvqpxi_duplicate", 5, kInjected, listSlots},
        {"wait", "qvqpxi_waitForSessionInvalidation", 0, kInjected,
         [&] { session->waitForSessionInvalidation(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Injections in this loop use QVKYLSIM_ALWAYS, so one left over from the previous case
        // would make the next one fail in the wrong function.
        qvkylsim_clearInjectedStatus(nullptr);
        qvkylsim_resetCallCounts();
        if (c.function != nullptr) {
            ASSERT_EQ(qvkylsim_injectStatus(c.function, kInjected, c.skipCalls, QVKYLSIM_ALWAYS),
                      QVKYLSIM_OK);
        }
        const driver_test::Json text = thrownStatus([&] { c.call(); }, c.code);
        // The text is the library's: it names its own component and the failing function.
        EXPECT_EQ(memberOf(text, "component"), "qvqpxi") << text.dump();
        if (c.function != nullptr) {
            EXPECT_EQ(memberOf(text, "function"), c.function);
        }
        // Checked after each case rather than once at the end, so the trace names the case that
        // left a handle open.
        EXPECT_EQ(openCounts().chassisHandles, handlesAtStart);
    }
}

// A library that fails late answers an open handle together with its failure: the item that
// took the handle over closes it on the way out, so nothing stays open in the library.
TEST_F(ItemTest, HandlesAnsweredWithAFailureAreClosed)
{
    constexpr int32_t kLate = -375098;
    struct Case {
        const char* function;
        // With 4, the fifth call is the one that fails, after four items have been listed.
        uint32_t skipCalls;
        std::function<void()> call;
    };
    const auto listSlots = [&] { session->openChassisByNumber(kChassis).getSlots(); };
    const Case cases[] = {
        {"qvqpxi_openChassisByNumber", 0, [&] { session->openChassisByNumber(kChassis); }},
        {"qvqpxi_openDeviceByAddr", 0, [&] { switchbox(); }},
        {"qvqpxi_openContainingItem", 0, [&] { switchbox().getChassis(); }},
        {"qvqpxi_duplicate", 0,
         [&] {
             const Device device = switchbox();
             const Device copy = device;
         }},
        {"qvqpxi_getItemContainer", 0, listSlots},
        {"qvqpxi_ItemIterator_nextItem", 4, listSlots},
        {"qvqpxi_duplicate", 4, listSlots},
    };
    // How many handles the call releases when it fails with the given mode.
    const auto releasesWhenFailing = [&](const Case& c, int32_t mode) {
        EXPECT_EQ(qvkylsim_injectStatus(c.function, kLate, c.skipCalls, mode), QVKYLSIM_OK);
        // Each run counts from zero, so the two results can be compared directly.
        qvkylsim_resetCallCounts();
        const driver_test::Json text = thrownStatus([&] { c.call(); }, kLate);
        EXPECT_EQ(memberOf(text, "function"), c.function) << text.dump();
        EXPECT_EQ(openCounts().chassisHandles, handlesAtStart);
        return callsOf("qvqpxi_close") + callsOf("qvqpxi_destroyItemContainer");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " after " + std::to_string(c.skipCalls));
        // Failing late, the call answered one handle more, and that one is released too.
        EXPECT_EQ(releasesWhenFailing(c, QVKYLSIM_ONCE | QVKYLSIM_KEEP_RESULT),
                  releasesWhenFailing(c, QVKYLSIM_ONCE) + 1);
    }
}

// The injected code is positive, unlike the negative ones above that throw.
// LocalStatus::throwIfError lets it pass, and the attribute's value still reaches the caller.
TEST_F(ItemTest, WarningsAreNotThrown)
{
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_getU32Attribute", 375777, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    EXPECT_EQ(session->getU32Attribute(kQpxiAttrItemKind), kQpxiKindSession);
}
