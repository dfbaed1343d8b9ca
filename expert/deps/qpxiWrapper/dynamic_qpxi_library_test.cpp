#include "dynamic_qpxi_library.h"

#include "testing/qpxi_test_support.h"

#include "deps/cabledPcieDriverWrapper/testing/thrown_status.h"
#include "qvdrivers/qvqpxi.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

using namespace qvqpxi;
using namespace qvqpxi_api;
using qpxi_test::callCount;
using qpxi_test::CountingStatus;
using qpxi_test::QpxiTest;
using qvdeps_test::expectLoaderFailure;
using qvdeps_test::thrownBy;

namespace {

// A library that is missing, and one that lacks an entry point: the member of the loader's debug
// object that names what is missing.
struct Incomplete {
    const char* library;
    const char* debugKey;
    const char* debugValue;
    bool numberedBySystem; // a missing file always has an error number
};

const Incomplete kIncomplete[] = {
    {"qvqpxi_absent.dll", "path", "qvqpxi_absent.dll", true},
    {"qpxi_test_lacks_duplicate.dll", "qvdynlib_symbol", "qvqpxi_duplicate", false},
};

} // namespace

TEST(DynamicQPXILibrary, IncompleteLibraryFailsCreation)
{
    for (const Incomplete& c : kIncomplete) {
        SCOPED_TRACE(c.library);
        const auto thrown = thrownBy([&] { DynamicQPXILibrary::create(c.library); });
        expectLoaderFailure(thrown, c.debugKey, c.debugValue, c.numberedBySystem);
    }
}

// The constructor only reports, into the caller's record and through that record's callback.
TEST(DynamicQPXILibrary, ConstructionReportsTheFirstFailureIntoTheCallersRecord)
{
    for (const Incomplete& c : kIncomplete) {
        SCOPED_TRACE(c.library);
        CountingStatus status;
        const DynamicQPXILibrary library(status.status, c.library);
        EXPECT_EQ(status.status.code, qverr::qvplaterr_invalidParameter);
        EXPECT_GT(status.reallocations, 0);
        ASSERT_NE(status.status.text, nullptr);
        EXPECT_EQ(status.status.text, status.lastBuffer);
        const auto text = nlohmann::json::parse(status.status.text, nullptr, false);
        ASSERT_TRUE(text.contains("qvdynlib_debug")) << status.status.text;
        EXPECT_EQ(qvdeps_test::member(text["qvdynlib_debug"], c.debugKey), c.debugValue);
    }
}

TEST_F(QpxiTest, EveryOperationCallsItsOwnEntryPoint)
{
    CountingStatus status;
    qverr::Status* const s = status.record();
    const uintptr_t session = library->openPXISession(0, s);
    const uintptr_t chassis = library->openChassisByNumber(session, 1, s);
    const uintptr_t slot = library->openSlotByNumber(chassis, 2, s);
    const uintptr_t slots = library->getItemContainer(chassis, kQpxiContainerSlots, s);
    const uintptr_t spareContainer = library->duplicateItemContainer(slots, s);
    const uintptr_t spareItem = library->duplicate(chassis, s);
    ASSERT_EQ(status.status.code, 0) << status.status.text;

    struct Case {
        const char* function;
        std::function<void()> call;
    };
    uint64_t position = 0;
    const Case cases[] = {
        {"qvqpxi_openPXISession", [&] { library->openPXISession(0, s); }},
        {"qvqpxi_openChassisByNumber", [&] { library->openChassisByNumber(session, 1, s); }},
        {"qvqpxi_openSlotByNumber", [&] { library->openSlotByNumber(chassis, 2, s); }},
        {"qvqpxi_openDeviceByAddr",
         [&] { library->openDeviceByAddr(session, qpxiDeviceAddress(6, 0, 0), s); }},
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
        qvkylsim_resetCallCounts();
        c.call();
        EXPECT_EQ(status.status.code, 0) << status.status.text;
        for (const Case& other : cases)
            EXPECT_EQ(callCount(other.function), other.function == c.function ? 1u : 0u)
                << other.function;
    }
    EXPECT_EQ(position, 1u);
}

// A failure reaches the caller's own record, whose text only its callback grows; a callback that
// refuses leaves the code without a text.
TEST_F(QpxiTest, FailuresReachTheCallersRecordThroughItsCallback)
{
    CountingStatus status;
    const uintptr_t session = library->openPXISession(0, status.record());
    ASSERT_NE(session, 0u);
    EXPECT_EQ(library->openChassisByNumber(session, 99, status.record()), 0u);
    EXPECT_EQ(status.status.code, kQpxiErrNotFound);
    EXPECT_GT(status.reallocations, 0);
    ASSERT_NE(status.status.text, nullptr);
    EXPECT_EQ(status.status.text, status.lastBuffer);
    const auto text = nlohmann::json::parse(status.status.text, nullptr, false);
    EXPECT_EQ(qvdeps_test::member(text, "function"), "qvqpxi_openChassisByNumber");
    EXPECT_EQ(qvdeps_test::member(text, "component"), "qvqpxi");

    CountingStatus refusing;
    refusing.refuse = true;
    EXPECT_EQ(library->openChassisByNumber(session, 99, refusing.record()), 0u);
    EXPECT_EQ(refusing.status.code, kQpxiErrNotFound);
    EXPECT_GT(refusing.reallocations, 0);
    EXPECT_EQ(refusing.status.text, nullptr);
    library->close(session);
}
