/*
 * Checks the run-time binding of the chassis query library from both sides. The first two tests
 * load a missing library and one that lacks an entry point, and expect the same loader failure as
 * an exception from create and as a filled record from the constructor. The fixture tests then
 * call a working library, counting calls by entry point name to prove the forwarding and asking
 * for an unknown chassis to follow an error into the caller's record.
 */
#include "dynamic_qpxi_library.h"

#include "test_status.h"
#include "testing/qpxi_test_support.h"

#include "deps/testing/driver_status_expectations.h"
#include "qvdrivers/qvqpxi.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace qvqpxi;
using namespace qvqpxi_api;
using driver_test::memberOf;
using driver_test::thrownStatus;
using qpxi_test::QpxiTest;
using qvsim::test::TestStatus;

namespace {

// A library that is missing, and one that lacks an entry point, with what the loader names.
struct Incomplete {
    const char* library;
    // Tells the two failures apart: false when the file itself cannot be loaded, true when it
    // loads and a binding fails afterwards.
    bool loads;
    const char* missing; // the path or the entry point
};

// The second library fails at the fourteenth of seventeen bindings, so it also covers a failure
// after others have succeeded.
const Incomplete kIncomplete[] = {
    {"qvqpxi_absent.dll", false, "qvqpxi_absent.dll"},
    {"qpxi_test_lacks_duplicate.dll", true, "qvqpxi_duplicate"},
};

// The loader's account of what is missing.
void expectLoaderFailure(const driver_test::Json& json, const Incomplete& c)
{
    if (c.loads)
        driver_test::expectMissingEntryPoint(json, c.missing);
    else
        driver_test::expectMissingLibrary(json, c.missing);
}

} // namespace

TEST(DynamicQPXILibrary, IncompleteLibraryFailsCreation)
{
    for (const Incomplete& c : kIncomplete) {
        SCOPED_TRACE(c.library);
        // The result of create is discarded because the call has to throw; the status carried by
        // the exception is then compared with the table row.
        expectLoaderFailure(thrownStatus([&] { DynamicQPXILibrary::create(c.library); },
                                         qverr::qvplaterr_invalidParameter),
                            c);
    }
}

// The constructor only reports, into the caller's record and through that record's callback.
TEST(DynamicQPXILibrary, ConstructionReportsTheFirstFailureIntoTheCallersRecord)
{
    for (const Incomplete& c : kIncomplete) {
        SCOPED_TRACE(c.library);
        TestStatus status;
        // Constructed directly, since create would throw and leave no record to look at. The
        // object is incomplete, so no operation may be called on it.
        const DynamicQPXILibrary library(status.status, c.library);
        EXPECT_EQ(status.status.code, qverr::qvplaterr_invalidParameter);
        EXPECT_GT(status.reallocations, 0);
        ASSERT_NE(status.status.text, nullptr);
        // The text has to be the very buffer the record's callback handed out last, not memory of
        // the library's own.
        EXPECT_EQ(status.status.text, status.lastBuffer);
        expectLoaderFailure(driver_test::jsonOf(status.status), c);
    }
}

// Forwarders with equal signatures, such as openChassisByNumber and openSlotByNumber, could be
// swapped and still compile. Counting calls by name catches that.
TEST_F(QpxiTest, EveryOperationCallsItsOwnEntryPoint)
{
    TestStatus status;
    qverr::Status* const s = status.record();
    const uintptr_t session = library->openPXISession(0, s);
    const uintptr_t chassis = library->openChassisByNumber(session, 1, s);
    const uintptr_t slot = library->openSlotByNumber(chassis, 2, s);
    const uintptr_t slots = library->getItemContainer(chassis, kQpxiContainerSlots, s);
    // The spares exist to be used up by the destroyItemContainer and close cases, so that slots
    // and chassis stay valid for the cases that run after them.
    const uintptr_t spareContainer = library->duplicateItemContainer(slots, s);
    const uintptr_t spareItem = library->duplicate(chassis, s);
    ASSERT_EQ(status.status.code, 0) << status.status.text;

    struct Case {
        const char* function;
        std::function<void()> call;
    };
    // Declared outside the table because two cases share it by reference: the begin case sets it
    // and the nextItem case advances it, so begin has to stay ahead of nextItem.
    uint64_t position = 0;
    const Case cases[] = {
        {"qvqpxi_openPXISession", [&] { library->openPXISession(0, s); }},
        {"qvqpxi_openChassisByNumber", [&] { library->openChassisByNumber(session, 1, s); }},
        {"qvqpxi_openSlotByNumber", [&] { library->openSlotByNumber(chassis, 2, s); }},
        {"qvqpxi_openDeviceByAddr",
         [&] { library->openDeviceByAddr(session, qpxiDeviceAddress(6, 17, 5), s); }},
        {"qvqpxi_openContainingItem",
         [&] { library->openContainingItem(slot, kQpxiContainingChassis, s); }},
        {"qvqpxi_getU32Attribute",
         [&] { EXPECT_EQ(library->getU32Attribute(chassis, kQpxiAttrNumber, s), 1u); }},
        {"qvqpxi_getStringAttribute",
         [&] { EXPECT_NE(library->getStringAttribute(chassis, kQpxiAttrText, s), 0u); }},
        {"qvqpxi_getItemContainer",
         [&] { library->getItemContainer(chassis, kQpxiContainerTriggerBridges, s); }},
        {"qvqpxi_duplicateItemContainer", [&] { library->duplicateItemContainer(slots, s); }},
        {"qvqpxi_ItemIterator_begin", [&] { position = library->ItemIterator_begin(slots, s); }},
        {"qvqpxi_ItemIterator_nextItem",
         [&] { EXPECT_NE(library->ItemIterator_nextItem(slots, &position, s), 0u); }},
        {"qvqpxi_ItemIterator_end", [&] { EXPECT_EQ(library->ItemIterator_end(slots, s), 18u); }},
        {"qvqpxi_destroyItemContainer", [&] { library->destroyItemContainer(spareContainer); }},
        {"qvqpxi_duplicate", [&] { library->duplicate(chassis, s); }},
        {"qvqpxi_close", [&] { library->close(spareItem); }},
        {"qvqpxi_waitForSessionInvalidation",
         [&] { EXPECT_EQ(library->waitForSessionInvalidation(session, 0, s), 0u); }},
        {"qvqpxi_cancelWaitForInvalidation", [&] { library->cancelWaitForInvalidation(session); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Clears the counts left by the setup and by the previous case, so that exactly one call
        // is expected below.
        qvkylsim_resetCallCounts();
        c.call();
        EXPECT_EQ(status.status.code, 0) << status.status.text;
        // Compares the counts of all seventeen names after each call: 1 for the case's own entry
        // point and 0 for the other sixteen. The names are compared as pointers, which works
        // because both loops read the same array.
        for (const Case& other : cases)
            EXPECT_EQ(callsOf(other.function), other.function == c.function ? 1u : 0u)
                << other.function;
    }
    // The begin case ran once and the nextItem case moved on by one item, which leaves the
    // position at 1.
    EXPECT_EQ(position, 1u);
}

// A failure reaches the caller's own record, whose text only its callback grows; a callback that
// refuses leaves the code without a text.
TEST_F(QpxiTest, FailuresReachTheCallersRecordThroughItsCallback)
{
    TestStatus status;
    const uintptr_t session = library->openPXISession(0, status.record());
    ASSERT_NE(session, 0u);
    // The simulated system has no chassis 99, so the handle comes back as 0 and the reason is in
    // the record.
    EXPECT_EQ(library->openChassisByNumber(session, 99, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrNotFound);
    EXPECT_GT(status.reallocations, 0);
    ASSERT_NE(status.status.text, nullptr);
    EXPECT_EQ(status.status.text, status.lastBuffer);
    const driver_test::Json text = driver_test::jsonOf(status.status);
    // The error text names the entry point that failed, which also shows that the right one was
    // called.
    EXPECT_EQ(memberOf(text, "function"), "qvqpxi_openChassisByNumber");
    EXPECT_EQ(memberOf(text, "component"), "qvqpxi");

    TestStatus refusing;
    refusing.refuse = true;
    // Same failure with a fresh record on the same session, which the earlier error has not
    // invalidated.
    EXPECT_EQ(library->openChassisByNumber(session, 99, refusing.record()), 0u);
    EXPECT_EQ(refusing.status.code, kQpxiErrNotFound);
    // The callback was asked for memory and refused, so the missing text is due to the refusal and
    // not to a callback that was never called.
    EXPECT_GT(refusing.reallocations, 0);
    EXPECT_EQ(refusing.status.text, nullptr);
    library->close(session);
}
