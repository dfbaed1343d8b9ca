// The record of recent calls: each call's integer arguments in declaration order, its first text
// argument, what it answered and its place among the calls of every function; the last 64 per
// function; forgotten when the counts are reset.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <cstring>
#include <vector>

namespace qvsim::test {
namespace {

using RecentCallsTest = SimTest;

// Reads the records through the control interface, the count first and then each index below it.
// It uses EXPECT because gtest's ASSERT macros need a function that returns void.
std::vector<QvKylSimCallRecord> recentCalls(const char* function)
{
    uint32_t count = 0;
    EXPECT_EQ(qvkylsim_getRecentCallCount(function, &count), QVKYLSIM_OK) << function;
    std::vector<QvKylSimCallRecord> records(count);
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_EQ(qvkylsim_getRecentCall(function, i, &records[i]), QVKYLSIM_OK) << i;
    return records;
}

// Takes only the first argumentCount entries, so comparing the result checks the number of
// arguments as well as their values.
std::vector<uint64_t> argumentsOf(const QvKylSimCallRecord& record)
{
    return std::vector<uint64_t>(record.argument, record.argument + record.argumentCount);
}

TEST_F(RecentCallsTest, ArgumentsTextStatusAndPlace)
{
    LinkSession link;
    // The lookup goes through the control interface and takes no place in the sequence: the
    // initialize before it is 1 and the attribute read after it is 2.
    const uint32_t card = deviceNamed("KX16-0");
    int32_t value = 0;
    ASSERT_EQ(kylManager_getDeviceAttributeI32(*link, card, kLinkAttrKind, &value), 0);
    BridgeSession bridges;
    uint32_t bridge = 0;
    EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,01", &bridge),
              qvpcibrd_api::kPciBrdErrNotFound);
    CabledSession cabled;
    uint16_t id = 0;
    ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, kKx16Location.bus, kKx16Location.device,
                                                 kKx16Location.function, &id),
              0);
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(*cabled, id, 0x10000200, "abc", 4), 0);
    // Closed by hand so that the close is itself one of the calls checked. The three sessions
    // close only when the test ends, after the records have been read.
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, id), 0);

    struct Expected {
        const char* function;
        std::vector<uint64_t> arguments;
        const char* text;
        int32_t status;
    };
    // Listed in the order the calls were made, since the loop below expects sequences 1 to 8.
    // Output pointers are not among the arguments, so CabledPcie_OpenSession has none. A text is
    // kept apart too: for SetAttributeUTF8 the size 4, "abc" with its NUL, directly follows the
    // attribute.
    const Expected kCalls[] = {
        {"kylManager_initialize", {0}, "", 0},
        {"kylManager_getDeviceAttributeI32", {*link, card, kLinkAttrKind}, "", 0},
        {"QvPciBrd_OpenSession", {0}, "", 0},
        {"QvPciBrd_FindBridgeBySlotPath",
         {*bridges},
         "MR00:1C,01",
         qvpcibrd_api::kPciBrdErrNotFound},
        {"CabledPcie_OpenSession", {}, "", 0},
        {"CabledPcie_OpenDeviceByPciLocation",
         {*cabled, kKx16Location.bus, kKx16Location.device, kKx16Location.function},
         "",
         0},
        {"CabledPcie_SetAttributeUTF8", {*cabled, id, 0x10000200, 4}, "abc", 0},
        {"CabledPcie_CloseDevice", {*cabled, id}, "", 0},
    };
    uint64_t sequence = 0;
    for (const Expected& call : kCalls) {
        const std::vector<QvKylSimCallRecord> records = recentCalls(call.function);
        // Must stop the test on failure, because the checks below read records[0].
        ASSERT_EQ(records.size(), 1u) << call.function;
        EXPECT_EQ(argumentsOf(records[0]), call.arguments) << call.function;
        EXPECT_STREQ(records[0].text, call.text) << call.function;
        EXPECT_EQ(records[0].status, call.status) << call.function;
        // Places count from 1 across every function, in the order the calls ended.
        EXPECT_EQ(records[0].sequence, ++sequence) << call.function;
    }
}

TEST_F(RecentCallsTest, TextsAreReadWithinTheirBoundsAndCutToFit)
{
    CabledSession cabled;
    uint16_t id = 0;
    ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, kKx16Location.bus, kKx16Location.device,
                                                 kKx16Location.function, &id),
              0);
    // A byte count without a NUL inside it: nothing past the count is read.
    const char unterminated[4] = {'w', 'x', 'y', 'z'};
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(*cabled, id, 0x10000200, unterminated, 3),
              qvcpcie_api::kCabledPcieErrInvalidParam);
    const std::string longText(200, 'p');
    EXPECT_EQ(
        CabledPcie_SetAttributeUTF8(*cabled, id, 0x10000200, longText.c_str(), longText.size() + 1),
        0);
    BridgeSession bridges;
    uint32_t bridge = 0;
    EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, nullptr, &bridge),
              qvpcibrd_api::kPciBrdErrInvalidParam);
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, id), 0);

    const std::vector<QvKylSimCallRecord> set = recentCalls("CabledPcie_SetAttributeUTF8");
    ASSERT_EQ(set.size(), 2u);
    EXPECT_STREQ(set[0].text, "wxy");
    EXPECT_EQ(set[1].text, std::string(QVKYLSIM_RECORDED_TEXT - 1, 'p'));
    const std::vector<QvKylSimCallRecord> found = recentCalls("QvPciBrd_FindBridgeBySlotPath");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].text, "");
    expectContractBreaches({"slot path is null"});
}

// These functions return a session or nothing and report through a status record, so the kept
// status has to come from there and not from the return value.
TEST_F(RecentCallsTest, ChassisQueryCallsRecordWhatTheyReported)
{
    TestStatus status;
    const uintptr_t session = qvqpxi_openPXISession(0, status.record());
    EXPECT_EQ(qvqpxi_openChassisByNumber(session, 7, status.record()), 0u);
    // Makes the next duplicate report 12, a value that can be told apart from the plain 0 of the
    // other successful calls.
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_duplicate", 12, 0, QVKYLSIM_ONCE), QVKYLSIM_OK);
    TestStatus warned;
    const uintptr_t copy = qvqpxi_duplicate(session, warned.record());
    // The copy goes first, so it is the older of the two close records checked below.
    qvqpxi_close(copy);
    qvqpxi_close(session);

    EXPECT_EQ(recentCalls("qvqpxi_openPXISession")[0].status, 0);
    const QvKylSimCallRecord opened = recentCalls("qvqpxi_openChassisByNumber")[0];
    EXPECT_EQ(argumentsOf(opened), (std::vector<uint64_t>{session, 7}));
    EXPECT_EQ(opened.status, qvqpxi_api::kQpxiErrNotFound);
    EXPECT_EQ(recentCalls("qvqpxi_duplicate")[0].status, 12);
    const std::vector<QvKylSimCallRecord> closed = recentCalls("qvqpxi_close");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(argumentsOf(closed[0]), std::vector<uint64_t>{copy});
    EXPECT_EQ(argumentsOf(closed[1]), std::vector<uint64_t>{session});
    // qvqpxi_close is given no status record here, and its kept status is 0.
    EXPECT_EQ(closed[1].status, 0);
}

TEST_F(RecentCallsTest, KeepsTheLastCallsOfEachFunctionOldestFirst)
{
    constexpr uint32_t kCalls = QVKYLSIM_RECENT_CALLS + 6;
    LinkSession link; // the first call recorded
    for (uint32_t i = 0; i < kCalls; ++i)
        kylManager_waitForNotification(*link, i);
    const std::vector<QvKylSimCallRecord> records = recentCalls("kylManager_waitForNotification");
    ASSERT_EQ(records.size(), QVKYLSIM_RECENT_CALLS);
    for (uint32_t i = 0; i < QVKYLSIM_RECENT_CALLS; ++i) {
        EXPECT_EQ(records[i].argument[1], i + 6) << i;
        EXPECT_EQ(records[i].sequence, i + 8) << i;
    }
    QvKylSimCallRecord record{};
    EXPECT_EQ(
        qvkylsim_getRecentCall("kylManager_waitForNotification", QVKYLSIM_RECENT_CALLS, &record),
        QVKYLSIM_E_NOT_FOUND);
}

TEST_F(RecentCallsTest, ForgottenWithTheCallCounts)
{
    for (const auto forget : {&qvkylsim_resetCallCounts, +[] { qvkylsim_reset(); }}) {
        uint32_t session = 0;
        ASSERT_EQ(kylManager_initialize(0, &session), 0);
        kylManager_waitForNotification(session, 1);
        forget();
        EXPECT_TRUE(recentCalls("kylManager_waitForNotification").empty());
        // After a reset the session is forgotten: the call fails, and is recorded all the same.
        kylManager_waitForNotification(session, 2);
        const std::vector<QvKylSimCallRecord> records =
            recentCalls("kylManager_waitForNotification");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].sequence, 1u);
        EXPECT_EQ(records[0].argument[1], 2u);
        kylManager_finalize(session);
        forget();
    }
}

TEST_F(RecentCallsTest, RefusesWhatItCannotAnswer)
{
    uint32_t count = 0;
    QvKylSimCallRecord record{};
    EXPECT_EQ(qvkylsim_getRecentCallCount("nope", &count), QVKYLSIM_E_UNKNOWN_FUNCTION);
    EXPECT_EQ(qvkylsim_getRecentCallCount("kylManager_finalize", nullptr),
              QVKYLSIM_E_INVALID_ARGUMENT);
    // A null name is an invalid argument, while a name that matches no driver function has an
    // error of its own.
    EXPECT_EQ(qvkylsim_getRecentCall(nullptr, 0, &record), QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_getRecentCall("kylManager_finalize", 0, nullptr),
              QVKYLSIM_E_INVALID_ARGUMENT);
    // The name is known and the arguments are good, but nothing has called the function since the
    // fixture's reset, so even index 0 is past the end.
    EXPECT_EQ(qvkylsim_getRecentCall("kylManager_finalize", 0, &record), QVKYLSIM_E_NOT_FOUND);
}

} // namespace
} // namespace qvsim::test
