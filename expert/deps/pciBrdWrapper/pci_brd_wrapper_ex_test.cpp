// The session, lookups, lists and failures of the bridge wrapper, against the simulated bridge
// library.
#include "pci_brd_wrapper_ex.h"

#include "test_library/incomplete_bridge_library.h"

#include "deps/testing/allocation_run.h"
#include "deps/testing/driver_status_expectations.h"
#include "deps/testing/simulated_system_fixture.h"
#include "failing_allocator.h"
#include "pxidrivertools/containers/plat_string.h"
#include "qvdrivers/qvpcibrd.h"
#include "status/local_status.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace nQvPciBrdWrapper_15_0;
using driver_test::expectThrows;

namespace {

// These five names come from qvpcibrd_api, while the unqualified kPciBrdErr codes used below come
// through the wrapper's own namespace. Comparing against both ties the two sets together.
constexpr int32_t kInvalidParam = qvpcibrd_api::kPciBrdErrInvalidParam;
constexpr int32_t kInvalidSession = qvpcibrd_api::kPciBrdErrInvalidSession;
constexpr int32_t kInvalidBridge = qvpcibrd_api::kPciBrdErrInvalidBridge;
// Left out of kThrownCodes below, because the tests expect it from closeBridge, which returns it
// and does not throw.
constexpr int32_t kBridgeNotOpen = qvpcibrd_api::kPciBrdErrBridgeNotOpen;
constexpr int32_t kInternal = qvpcibrd_api::kPciBrdErrInternal;

// The failures a library call may answer that the wrapper throws wherever it meets them.
constexpr int32_t kThrownCodes[] = {kInvalidParam, kInvalidSession, kInvalidBridge, kInternal};

// A path parsed from its text.
cSlotPath slotPath(const char* text)
{
    // A bad text is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
    // value. The test then goes on with whatever path came out.
    cSlotPath path;
    qverr::tPlatStatus status;
    path.fromText(text, status);
    EXPECT_EQ(status.code, 0) << text;
    return path;
}

// Turns a path back into text so that tests can compare it with a literal. The result is a copy,
// as the tPlatString ends with this function.
std::string textOf(const cSlotPath& path)
{
    nQvPxiDriverTools_1_0::tPlatString text;
    qverr::tPlatStatus status;
    path.toText(text, status);
    EXPECT_EQ(status.code, 0);
    return text.c_str();
}

// The wrapper as the expert holds it: built with a fresh status, which then holds no error.
class BridgeWrapperTest : public driver_test::SimulatedSystemTest {
protected:
    // The members below are built before SetUp runs, so the library has already been loaded and
    // bound here, and the check reads the outcome of that.
    void SetUp() override
    {
        SimulatedSystemTest::SetUp();
        ASSERT_EQ(m_status.status().code, 0) << m_status.status().terminatedText();
    }

    // A failed ASSERT in this helper leaves only the helper, not the test that called it; the test
    // then runs on without a session.
    void open() { ASSERT_EQ(m_wrapper.openSession(0), 0); }

    // The bridge at a slot path of the built-in topology.
    uint32_t bridgeAt(const char* text)
    {
        // Starts as the invalid handle, so a failed lookup does not return something that looks
        // like a bridge. A session must be open before this is called.
        uint32_t bridge = kInvalidBridgeHandle;
        EXPECT_EQ(m_wrapper.findBridgeBySlotPath(slotPath(text), bridge), 0) << text;
        return bridge;
    }

    // Declared ahead of m_wrapper, whose initializer takes this status: members are built in the
    // order of their declaration.
    qverr::LocalStatus m_status;
    cPciBrdWrapper_ex m_wrapper{m_status.status()};
};

} // namespace

TEST_F(BridgeWrapperTest, ConstructionOpensNoSession)
{
    EXPECT_FALSE(m_wrapper.isOpen());
    // The library's own count of sessions is checked next to the wrapper's flag, so that the two
    // cannot drift apart unseen.
    EXPECT_EQ(openCounts().bridgeSessions, 0u);
    EXPECT_EQ(callsOf("QvPciBrd_OpenSession"), 0u);
}

TEST_F(BridgeWrapperTest, OpeningAgainClosesTheSessionFirst)
{
    open();
    EXPECT_TRUE(m_wrapper.isOpen());
    EXPECT_EQ(openCounts().bridgeSessions, 1u);

    open();
    EXPECT_EQ(callsOf("QvPciBrd_CloseSession"), 1u);
    EXPECT_EQ(openCounts().bridgeSessions, 1u);
    EXPECT_TRUE(m_wrapper.isOpen());

    EXPECT_EQ(m_wrapper.closeSession(), 0);
    EXPECT_FALSE(m_wrapper.isOpen());
    EXPECT_EQ(openCounts().bridgeSessions, 0u);

    // Closing with no session open hands the library no session, and its refusal comes back.
    EXPECT_EQ(m_wrapper.closeSession(), kInvalidSession);
    EXPECT_FALSE(m_wrapper.isOpen());
    qvsim::test::expectContractBreaches({"QvPciBrd_CloseSession(0xffffffff)"});
}

TEST_F(BridgeWrapperTest, FailingOpenIsThrownAndLeavesTheWrapperClosed)
{
    open();
    injectOnce("QvPciBrd_OpenSession", kInternal);
    expectThrows([&] { m_wrapper.openSession(0); }, kInternal, "l_MacroStatus");
    EXPECT_FALSE(m_wrapper.isOpen());
    EXPECT_EQ(openCounts().bridgeSessions, 0u) << "the first session was closed before";
    // Without a session the library refuses the lookups.
    uint32_t bridge = 0;
    expectThrows([&] { m_wrapper.findBridgeByAddress(0x1C, 0x0A, 0x07, bridge); }, kInvalidSession,
                 "l_MacroStatus");
    qvsim::test::expectContractBreaches({"QvPciBrd_FindBridgeByAddress(0xffffffff"});
    open();
    EXPECT_TRUE(m_wrapper.isOpen());
}

TEST_F(BridgeWrapperTest, DestructionClosesAnOpenSession)
{
    {
        // The fixture's own wrapper opens no session in this test, so the counts below belong to
        // the wrappers in these two blocks.
        qverr::LocalStatus status;
        cPciBrdWrapper_ex wrapper(status.status());
    }
    EXPECT_EQ(callsOf("QvPciBrd_CloseSession"), 0u) << "no session, nothing to close";
    {
        qverr::LocalStatus status;
        cPciBrdWrapper_ex wrapper(status.status());
        // Nothing closes this session by hand; the close counted after the block comes from the
        // destructor.
        wrapper.openSession(0);
        ASSERT_EQ(openCounts().bridgeSessions, 1u);
    }
    EXPECT_EQ(callsOf("QvPciBrd_CloseSession"), 1u);
    EXPECT_EQ(openCounts().bridgeSessions, 0u);
}

// Each lookup: what it finds, what finding nothing gives, and the failures it throws.
TEST_F(BridgeWrapperTest, LookupsThatFindNothingYieldTheInvalidHandle)
{
    open();
    // One row is one call with one expected outcome. Each of the four functions has two rows, one
    // that finds a bridge and one that does not.
    struct Lookup {
        const char* function;
        std::function<int32_t(cPciBrdWrapper_ex&, uint32_t&)> find;
        const char* found; // the slot path of the bridge found, or null
    };
    // Both handles are read before the table is built, because its lambdas capture them by value.
    const uint32_t rootSideBridge = bridgeAt("MR00:1C");
    const uint32_t leafBridge = bridgeAt("MR00:1C,00");
    const Lookup lookups[] = {
        {"QvPciBrd_FindBridgeByAddress",
         [](cPciBrdWrapper_ex& w, uint32_t& b) {
             return w.findBridgeByAddress(0x1C, 0x0A, 0x07, b);
         },
         "MR00:1C,00"},
        {"QvPciBrd_FindBridgeByAddress",
         [](cPciBrdWrapper_ex& w, uint32_t& b) { return w.findBridgeByAddress(9, 9, 1, b); },
         nullptr},
        {"QvPciBrd_FindBridgeBySlotPath",
         [](cPciBrdWrapper_ex& w, uint32_t& b) {
             return w.findBridgeBySlotPath(slotPath("MR00:01,00"), b);
         },
         "MR00:01,00"},
        {"QvPciBrd_FindBridgeBySlotPath",
         [](cPciBrdWrapper_ex& w, uint32_t& b) {
             return w.findBridgeBySlotPath(slotPath("MR00:1C,05"), b);
         },
         nullptr},
        {"QvPciBrd_FindParentBridgeForBus",
         [](cPciBrdWrapper_ex& w, uint32_t& b) { return w.findParentBridgeForBus(29, b); },
         "MR00:1C,00"},
        {"QvPciBrd_FindParentBridgeForBus",
         [](cPciBrdWrapper_ex& w, uint32_t& b) { return w.findParentBridgeForBus(200, b); },
         nullptr},
        {"QvPciBrd_GetBridgeParent",
         [=](cPciBrdWrapper_ex& w, uint32_t& b) { return w.getBridgeParent(leafBridge, b); },
         "MR00:1C"},
        {"QvPciBrd_GetBridgeParent",
         [=](cPciBrdWrapper_ex& w, uint32_t& b) { return w.getBridgeParent(rootSideBridge, b); },
         nullptr},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.function) + " " + (lookup.found ? lookup.found : "none"));
        // A value that is neither the invalid handle nor expected from a lookup, so an output left
        // unwritten would be noticed.
        uint32_t bridge = 0x1234;
        const int32_t answer = lookup.find(m_wrapper, bridge);
        if (lookup.found != nullptr) {
            EXPECT_EQ(answer, 0);
            // The expected handle is looked up again by slot path, so the test depends on no
            // particular handle value.
            EXPECT_EQ(bridge, bridgeAt(lookup.found));
            // Rows that find a bridge stop here. The injected failures below need one row for each
            // function, and the rows that find nothing supply it.
            continue;
        }
        EXPECT_EQ(answer, kPciBrdErrNotFound);
        EXPECT_EQ(bridge, kInvalidBridgeHandle);

        // The same when the library leaves the output alone, and its failures are thrown.
        injectOnce(lookup.function, kPciBrdErrNotFound);
        // The marker is put back because the call before has already overwritten it. If the
        // wrapper trusted the library to write the output, 0x1234 would still be there.
        bridge = 0x1234;
        EXPECT_EQ(lookup.find(m_wrapper, bridge), kPciBrdErrNotFound);
        EXPECT_EQ(bridge, kInvalidBridgeHandle);
        for (const int32_t code : kThrownCodes) {
            SCOPED_TRACE(code);
            // Injected anew for each code, since one call uses it up.
            injectOnce(lookup.function, code);
            expectThrows([&] { lookup.find(m_wrapper, bridge); }, code, "l_MacroStatus");
        }
    }
}

// The four lists under every answer the size-query protocol can meet.
TEST_F(BridgeWrapperTest, ListsFollowTheSizeQueryAndNeverTakeMoreThanTheirBuffer)
{
    open();
    using List = std::function<int32_t(cPciBrdWrapper_ex&, std::vector<uint32_t>&)>;
    // Describes one list operation: a call with entries to deliver, the handles or bus numbers
    // expected in their order, and a call with nothing to deliver. The last may be empty, as it is
    // for the root buses.
    struct ListFunction {
        const char* function;
        List listSome;
        std::vector<uint32_t> expected;
        List listNothing;
    };
    // One bridge with a single child and one with none, which serve as the full and the empty case
    // for getBridgeChildren.
    const uint32_t upstream = bridgeAt("MR00:01");
    const uint32_t leaf = bridgeAt("MR00:1C,00");
    // Root buses are bytes; carried here as wider numbers.
    const List rootBuses = [](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
        // The wider vector is copied to bytes and back. The markers 42 and 43 fit into a byte, so
        // they come through unchanged when the wrapper leaves its vector alone; when it throws,
        // the copy back is skipped and out is not touched.
        std::vector<uint8_t> buses(out.begin(), out.end());
        const int32_t answer = w.getRootBuses(buses);
        out.assign(buses.begin(), buses.end());
        return answer;
    };
    const ListFunction lists[] = {
        {"QvPciBrd_FindBridgesByPciIds",
         [](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
             return w.findBridgesByPciIds(20822, 513, 20822, 1, out);
         },
         {bridgeAt("MR00:01,00")},
         [](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
             return w.findBridgesByPciIds(1, 2, 3, 4, out);
         }},
        {"QvPciBrd_GetBridgeChildren",
         [=](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
             return w.getBridgeChildren(upstream, out);
         },
         {bridgeAt("MR00:01,00")},
         [=](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
             return w.getBridgeChildren(leaf, out);
         }},
        {"QvPciBrd_GetBusChildren",
         [](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) { return w.getBusChildren(0, out); },
         {bridgeAt("MR00:01"), bridgeAt("MR00:02"), bridgeAt("MR00:1C")},
         [](cPciBrdWrapper_ex& w, std::vector<uint32_t>& out) {
             return w.getBusChildren(200, out);
         }},
        {"QvPciBrd_GetRootBuses", rootBuses, {0}, nullptr},
    };

    // One way for the library to behave and what should follow from it. The number of calls tells
    // a failed size query, with 1 call, from a failed fetch, with 2.
    struct Answer {
        const char* what;
        std::function<void(const char* function)> arrange;
        int32_t thrown; // 0: the list is delivered
        int32_t answer; // what the operation answers when it delivers
        uint64_t calls; // of the library function
    };
    // A third argument of 1 to injectOnce lets the size query through and strikes the fetch. So
    // the warning 4 arrives with the second call and is what the operation answers, with the list
    // still delivered. When the list grows, the count stays at 2, which shows that the wrapper
    // does not ask again.
    const Answer answers[] = {
        {"as it is", [](const char*) {}, 0, 0, 2},
        {"the fetch warns", [](const char* f) { injectOnce(f, 4, 1); }, 0, 4, 2},
        {"the fetch claims more entries than it had room for",
         [](const char* f) { injectFaultOnce(f, QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 500); }, 0, 0,
         2},
        {"the size query fails", [](const char* f) { injectOnce(f, kInternal); }, kInternal, 0, 1},
        {"the fetch fails", [](const char* f) { injectOnce(f, kInternal, 1); }, kInternal, 0, 2},
        {"the list grew between the two calls",
         [](const char* f) { injectFaultOnce(f, QVKYLSIM_FAULT_SIZE_GROWS, 2); },
         kPciBrdErrBufferTooSmall, 0, 2},
    };

    // Runs each of the four lists under each of the six answers, 24 combinations in total.
    for (const ListFunction& list : lists) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(list.function) + ": " + a.what);
            qvkylsim_resetCallCounts();
            a.arrange(list.function);
            // Old contents that must be replaced and not added to on success, and must still be
            // there after a throw.
            std::vector<uint32_t> out{42, 43};
            if (a.thrown == 0) {
                EXPECT_EQ(list.listSome(m_wrapper, out), a.answer);
                EXPECT_EQ(out, list.expected);
            } else {
                expectThrows([&] { list.listSome(m_wrapper, out); }, a.thrown, "l_MacroStatus");
                EXPECT_EQ(out, (std::vector<uint32_t>{42, 43}));
            }
            EXPECT_EQ(callsOf(list.function), a.calls);
            // Removes what a case may have left behind, so that the next one meets just its own
            // arrangement.
            ASSERT_EQ(qvkylsim_clearInjectedStatus(nullptr), QVKYLSIM_OK);
            ASSERT_EQ(qvkylsim_clearFaults(nullptr), QVKYLSIM_OK);
        }
        if (list.listNothing) {
            // A size query that succeeds outright leaves the caller's vector as it was.
            SCOPED_TRACE(std::string(list.function) + ": nothing to list");
            qvkylsim_resetCallCounts();
            std::vector<uint32_t> out{42, 43};
            EXPECT_EQ(list.listNothing(m_wrapper, out), 0);
            EXPECT_EQ(out, (std::vector<uint32_t>{42, 43}));
            // A single call: with nothing to list, the wrapper does not go on to fetch.
            EXPECT_EQ(callsOf(list.function), 1u);
        }
    }

    // No bridges at all: no root buses either.
    ASSERT_EQ(qvkylsim_loadTopologyText("{}"), QVKYLSIM_OK);
    // This is the empty case that the table could not hold for root buses, as the built-in
    // topology has bus 0. The marker survives here too.
    std::vector<uint32_t> out{42};
    EXPECT_EQ(rootBuses(m_wrapper, out), 0);
    EXPECT_EQ(out, std::vector<uint32_t>{42});
}

TEST_F(BridgeWrapperTest, SlotPathOfABridgeIsReadWithinItsSize)
{
    open();
    const uint32_t bridge = bridgeAt("MR00:1C,00");
    // Being constexpr, the name can be used in the lambdas below without a capture.
    constexpr const char* kFunction = "QvPciBrd_GetBridgeSlotPath";
    // Like the table for the lists, but for a text: the number of calls again tells whether the
    // size query or the fetch went wrong.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t thrown; // 0: the path is read
        uint64_t calls;
    };
    // The first three cases must yield the right path even if the text has no terminator or a size
    // of 1000 is claimed. The rest are thrown; a size query that answers kInvalidBridge ends after
    // 1 call.
    const Case cases[] = {
        {"as it is", [] {}, 0, 2},
        {"the text comes without its NUL",
         [] { injectFaultOnce(kFunction, QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0); }, 0, 2},
        {"the fetch claims a larger size than it had room for",
         [] { injectFaultOnce(kFunction, QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 1000); }, 0, 2},
        {"the text grew between the two calls",
         [] { injectFaultOnce(kFunction, QVKYLSIM_FAULT_SIZE_GROWS, 5); }, kPciBrdErrBufferTooSmall,
         2},
        {"the size query answers something else", [] { injectOnce(kFunction, kInvalidBridge); },
         kInvalidBridge, 1},
        {"the fetch fails", [] { injectOnce(kFunction, kInternal, 1); }, kInternal, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvkylsim_resetCallCounts();
        c.arrange();
        // A valid path that differs from the bridge's own, so that both a replaced and an
        // untouched output can be recognised afterwards.
        cSlotPath path = slotPath("MR05:07");
        if (c.thrown == 0) {
            EXPECT_EQ(m_wrapper.getBridgeSlotPath(bridge, path), 0);
            EXPECT_EQ(textOf(path), "MR00:1C,00");
        } else {
            expectThrows([&] { m_wrapper.getBridgeSlotPath(bridge, path); }, c.thrown,
                         "l_MacroStatus");
            // The caller's path keeps its old value when the read is thrown, as a vector does in
            // the list operations.
            EXPECT_EQ(textOf(path), "MR05:07");
        }
        EXPECT_EQ(callsOf(kFunction), c.calls);
    }

    cSlotPath path;
    expectThrows([&] { m_wrapper.getBridgeSlotPath(kInvalidBridgeHandle, path); }, kInvalidBridge,
                 "l_MacroStatus");
}

TEST_F(BridgeWrapperTest, SlotPathThatCannotBeWrittenNeverReachesTheLibrary)
{
    open();
    // Made while memory is still available, so that the failure arises in the copy and not in
    // parsing.
    const cSlotPath original = slotPath("MR00:1C,00");
    // A copy made while memory runs out keeps that failure and answers it to every conversion.
    std::optional<cSlotPath> broken;
    {
        // The block ends before the wrapper is called. What is thrown later is therefore the
        // failure stored in the copy and not a new shortage.
        qvtest::ScopedAllocationFailure failure(0);
        broken.emplace(original);
    }
    uint32_t bridge = 0x1234;
    expectThrows([&] { m_wrapper.findBridgeBySlotPath(*broken, bridge); },
                 qverr::qvplaterr_memoryFull, "l_MacroStatus");
    // No slot path lookup was made earlier in this test, so 0 means that the conversion failed
    // ahead of the library call.
    EXPECT_EQ(callsOf("QvPciBrd_FindBridgeBySlotPath"), 0u);
}

TEST_F(BridgeWrapperTest, AddressIdsAttributesAndBridgeOpens)
{
    open();
    const uint32_t bridge = bridgeAt("MR00:1C,00");

    uint8_t bus = 0, device = 9, function = 9;
    EXPECT_EQ(m_wrapper.getBridgeAddress(bridge, bus, device, function), 0);
    EXPECT_EQ(bus, 0x1C);
    EXPECT_EQ(device, 0x0A);
    EXPECT_EQ(function, 0x07);
    // A slot path the library did not know leaves the invalid handle, which it then refuses.
    expectThrows([&] { m_wrapper.getBridgeAddress(kInvalidBridgeHandle, bus, device, function); },
                 kInvalidBridge, "l_MacroStatus");

    uint32_t ids[4] = {};
    EXPECT_EQ(m_wrapper.getBridgeIds(bridge, &ids[0], &ids[1], &ids[2], &ids[3]), 0);
    EXPECT_EQ(std::vector<uint32_t>(ids, ids + 4), (std::vector<uint32_t>{20822, 514, 20822, 3}));

    EXPECT_EQ(m_wrapper.setAttributeU32(bridge, 0x55, 0xABCD), 0);
    uint32_t value = 0;
    EXPECT_EQ(m_wrapper.getAttributeU32(bridge, 0x55, value), 0);
    EXPECT_EQ(value, 0xABCDu);
    // Only the four lookups tolerate kPciBrdErrNotFound.
    expectThrows([&] { m_wrapper.getAttributeU32(bridge, 0x56, value); }, kPciBrdErrNotFound,
                 "l_MacroStatus");

    EXPECT_EQ(m_wrapper.openBridge(bridge), 0);
    EXPECT_EQ(openCounts().bridgeOpens, 1u);
    EXPECT_EQ(m_wrapper.closeBridge(bridge), 0);
    EXPECT_EQ(openCounts().bridgeOpens, 0u);
    // The close result comes back untested.
    EXPECT_EQ(m_wrapper.closeBridge(bridge), kBridgeNotOpen);
    qvsim::test::expectContractBreaches({"is not open in the session"});

    uint8_t data[4] = {};
    EXPECT_EQ(m_wrapper.eepromUpdate(bridge, 1, 2, 3, 4, 5, data), 0);
}

// Every forwarding operation throws what the library fails with, from a site of its own, and
// hands back a warning.
TEST_F(BridgeWrapperTest, FailuresAreThrownAndWarningsReturned)
{
    open();
    const uint32_t bridge = bridgeAt("MR00:1C,00");
    // The operations that go through passed() without any size query. The lookups, the lists and
    // the slot path have tests of their own.
    struct Operation {
        const char* function;
        std::function<int32_t(cPciBrdWrapper_ex&)> call;
    };
    const Operation operations[] = {
        {"QvPciBrd_GetBridgeAddress",
         [=](cPciBrdWrapper_ex& w) {
             uint8_t bus = 0, device = 0, function = 0;
             return w.getBridgeAddress(bridge, bus, device, function);
         }},
        {"QvPciBrd_GetBridgeIds",
         [=](cPciBrdWrapper_ex& w) {
             uint32_t ids[4] = {};
             return w.getBridgeIds(bridge, &ids[0], &ids[1], &ids[2], &ids[3]);
         }},
        {"QvPciBrd_SetAttributeU32",
         [=](cPciBrdWrapper_ex& w) { return w.setAttributeU32(bridge, 1, 2); }},
        {"QvPciBrd_GetAttributeU32",
         [=](cPciBrdWrapper_ex& w) {
             // The attribute is set first so that the read has something to find. The injected
             // status names the reading function, so this write is not hit by it.
             w.setAttributeU32(bridge, 1, 2);
             uint32_t value = 0;
             return w.getAttributeU32(bridge, 1, value);
         }},
        {"QvPciBrd_OpenBridge", [=](cPciBrdWrapper_ex& w) { return w.openBridge(bridge); }},
        {"QvPciBrd_EepromUpdate",
         [=](cPciBrdWrapper_ex& w) { return w.eepromUpdate(bridge, 1, 2, 3, 4, 5, nullptr); }},
    };
    std::vector<std::string> sites;
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.function);
        for (const int32_t code : kThrownCodes) {
            injectOnce(operation.function, code);
            // Catches the exception, checks its code and hands back the details as JSON, whose
            // text serves below to tell the sites apart.
            const driver_test::Json json =
                driver_test::thrownStatus([&] { operation.call(m_wrapper); }, code);
            driver_test::expectSite(json, "l_MacroStatus");
            sites.push_back(json.dump());
        }
        // A positive status is a warning: it must come back as the result and not as an exception.
        injectOnce(operation.function, 3);
        EXPECT_EQ(operation.call(m_wrapper), 3);
    }
    // One site per operation: the same texts for the same operation, different ones otherwise.
    std::sort(sites.begin(), sites.end());
    // std::unique removes equal neighbours only, hence the sort before it. Six operations with
    // four codes each give 24 texts, which must shrink to 6.
    sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
    EXPECT_EQ(sites.size(), std::size(operations));

    // The closes never throw.
    injectOnce("QvPciBrd_CloseBridge", kInternal);
    // The negative code that the operations above throw is returned here, which a noexcept
    // function needs.
    EXPECT_EQ(m_wrapper.closeBridge(bridge), kInternal);
    injectOnce("QvPciBrd_CloseSession", kInternal);
    EXPECT_EQ(m_wrapper.closeSession(), kInternal);
    // The wrapper counts as closed even though the library refused the close.
    EXPECT_FALSE(m_wrapper.isOpen());
}

// What the expert would throw after construction is kept in the status; the wrapper then throws
// kPciBrdErrNotLoaded from every operation whose entry point is unbound.
TEST_F(BridgeWrapperTest, UnboundEntryPointsAreThrownAsNotLoaded)
{
    constexpr const char* kAbsent = "qvpcibrd_absent.dll";
    qverr::LocalStatus status;
    // The constructor returns normally in spite of the absent library; the failure has to be read
    // from the status.
    cPciBrdWrapper_ex absent(status.status(), kAbsent);
    driver_test::expectMissingLibrary(driver_test::jsonOf(status.status()), kAbsent);

    // A path that converts without trouble, so the lookup fails for its unbound entry point and
    // not for its argument.
    const cSlotPath path = slotPath("MR00:1C,00");
    std::vector<uint32_t> bridges;
    std::vector<uint8_t> buses;
    uint32_t bridge = 0, value = 0;
    uint8_t bus = 0, device = 0, function = 0;
    cSlotPath out;
    // The 16 operations that throw. The two closes are checked after the loop, as they answer 0
    // when unbound.
    const std::function<void()> operations[] = {
        [&] { absent.openSession(0); },
        [&] { absent.findBridgesByPciIds(1, 2, 3, 4, bridges); },
        [&] { absent.findBridgeByAddress(1, 2, 3, bridge); },
        [&] { absent.findBridgeBySlotPath(path, bridge); },
        [&] { absent.findParentBridgeForBus(1, bridge); },
        [&] { absent.getBridgeParent(1, bridge); },
        [&] { absent.getBridgeChildren(1, bridges); },
        [&] { absent.getBusChildren(1, bridges); },
        [&] { absent.getRootBuses(buses); },
        [&] { absent.getBridgeAddress(1, bus, device, function); },
        [&] { absent.getBridgeSlotPath(1, out); },
        [&] { absent.getBridgeIds(1, &value, &value, &value, &value); },
        [&] { absent.setAttributeU32(1, 2, 3); },
        [&] { absent.getAttributeU32(1, 2, value); },
        [&] { absent.openBridge(1); },
        [&] { absent.eepromUpdate(1, 2, 3, 4, 5, 6, nullptr); },
    };
    for (const auto& operation : operations)
        expectThrows(operation, kPciBrdErrNotLoaded, "l_MacroStatus");
    // The attempt to open in the loop was thrown before the wrapper recorded a session.
    EXPECT_FALSE(absent.isOpen());
    EXPECT_EQ(absent.closeBridge(1), 0);
    EXPECT_EQ(absent.closeSession(), 0);

    // Partly bound: what is bound works, the rest is not loaded.
    qverr::LocalStatus partStatus;
    cPciBrdWrapper_ex part(partStatus.status(), kBridgeLibraryWithoutParentOrEeprom);
    EXPECT_EQ(partStatus.status().code, qverr::qvplaterr_invalidParameter);
    // The answer of this test library is not negative, so it passes as success and the wrapper
    // counts the session as open.
    EXPECT_EQ(part.openSession(0), kIncompleteLibraryAnswer);
    EXPECT_TRUE(part.isOpen());
    EXPECT_EQ(part.findParentBridgeForBus(1, bridge), kIncompleteLibraryAnswer);
    expectThrows([&] { part.getBridgeParent(1, bridge); }, kPciBrdErrNotLoaded, "l_MacroStatus");
    // Binding stops at QvPciBrd_GetBridgeParent, so an operation bound after it is not loaded
    // either.
    expectThrows([&] { part.getBridgeChildren(1, bridges); }, kPciBrdErrNotLoaded, "l_MacroStatus");
}

// Whichever allocation fails, the operations either complete with the right answers or throw the
// failure: out of memory, or the library's own answer when the simulated library ran out. The
// wrapper works on afterwards, and nothing leaks.
TEST_F(BridgeWrapperTest, RunningOutOfMemoryIsThrown)
{
    open();
    // The expected handles are read while memory is plentiful, so the rounds below have something
    // reliable to compare with.
    const uint32_t bridge = bridgeAt("MR00:1C,00");
    const cSlotPath path = slotPath("MR00:1C,00");
    const std::vector<uint32_t> busChildren = {bridgeAt("MR00:01"), bridgeAt("MR00:02"),
                                               bridgeAt("MR00:1C")};
    driver_test::AllocationRun run;
    uint32_t found = 0;
    // Optional, so that each round can start with a newly built path and not with the one read in
    // the round before.
    std::optional<cSlotPath> read;
    std::vector<uint32_t> children;
    qvtest::forEachAllocationFailure(
        [&] {
            // The outputs are reset at the start of each round; a result left from an earlier
            // round could otherwise pass for a fresh one.
            found = kInvalidBridgeHandle;
            read.emplace();
            children.clear();
            run.run([&] {
                // The three calls cover the conversion of a path to text, the reading of a path
                // and the filling of a vector, in one run that ends at the first throw.
                m_wrapper.findBridgeBySlotPath(path, found);
                m_wrapper.getBridgeSlotPath(bridge, *read);
                m_wrapper.getBusChildren(0, children);
            });
        },
        [&](bool refused) {
            run.expectCompletedOrFailedWith(refused, {kInternal, qverr::qvplaterr_memoryFull});
            // Results are compared only if all three calls went through. After a throw, the
            // outputs of the later calls still hold their reset values.
            if (run.completed()) {
                EXPECT_EQ(found, bridge);
                EXPECT_EQ(textOf(*read), "MR00:1C,00");
                EXPECT_EQ(children, busChildren);
            }
            // Checked after each round, whether it failed or not: the session is still open and
            // the same slot path still leads to the same handle.
            EXPECT_EQ(bridgeAt("MR00:1C,00"), bridge) << "the wrapper works on after the failure";
        });
}
