// Loading and binding the bridge library, and where each forwarding operation leads, against the
// simulated bridge library.
#include "pci_brd_dyn_lib.h"

#include "test_library/incomplete_bridge_library.h"

#include "deps/testing/driver_status_expectations.h"
#include "deps/testing/simulated_system_fixture.h"
#include "qvdrivers/qvpcibrd.h"
#include "status/local_status.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nQvPciBrdWrapper_15_0;

namespace {

// The expected answer of each forwarder in the table but the first: they pass session 7, which no
// openSession call handed out.
constexpr int32_t kInvalidSession = qvpcibrd_api::kPciBrdErrInvalidSession;

// One forwarding operation, called with a session the library never issued.
struct Forwarder {
    // The exported name, which is also the key that callsOf counts calls under.
    const char* function;
    std::function<int32_t(cPciBrdDynLib&)> call;
    bool closes; // answers 0 when unbound
};

// The order of this table matters: the partly bound test takes the entries ahead of
// QvPciBrd_GetBridgeParent as bound and that entry and the later ones as unbound. A new operation
// must be put where the binding reaches it, and the count of 18 below raised.
const std::vector<Forwarder>& forwarders()
{
    // Static, so that the lambda for the slot path lookup can name it without a capture. The path
    // stays empty, as the call is refused for its session.
    static const cSlotPath path;
    static const std::vector<Forwarder> all = {
        {"QvPciBrd_OpenSession",
         [](cPciBrdDynLib& l) {
             uint32_t session = 0;
             return l.openSession(1, &session); // the options must be 0
         },
         false},
        {"QvPciBrd_CloseSession", [](cPciBrdDynLib& l) { return l.closeSession(7); }, true},
        {"QvPciBrd_FindBridgesByPciIds",
         [](cPciBrdDynLib& l) {
             // A null buffer with a count of 0 has the form of a size query, so no storage is
             // needed for a call that is to be refused.
             uint32_t count = 0;
             return l.findBridgesByPciIds(7, 1, 2, 3, 4, nullptr, &count);
         },
         false},
        {"QvPciBrd_FindBridgeByAddress",
         [](cPciBrdDynLib& l) {
             uint32_t bridge = 0;
             return l.findBridgeByAddress(7, 1, 2, 3, &bridge);
         },
         false},
        {"QvPciBrd_FindBridgeBySlotPath",
         [](cPciBrdDynLib& l) {
             uint32_t bridge = 0;
             return l.findBridgeBySlotPath(7, path, &bridge);
         },
         false},
        {"QvPciBrd_FindParentBridgeForBus",
         [](cPciBrdDynLib& l) {
             uint32_t bridge = 0;
             return l.findParentBridgeForBus(7, 1, &bridge);
         },
         false},
        {"QvPciBrd_GetBridgeParent",
         [](cPciBrdDynLib& l) {
             uint32_t parent = 0;
             return l.getBridgeParent(7, 1, &parent);
         },
         false},
        {"QvPciBrd_GetBridgeChildren",
         [](cPciBrdDynLib& l) {
             uint32_t count = 0;
             return l.getBridgeChildren(7, 1, nullptr, &count);
         },
         false},
        {"QvPciBrd_GetBusChildren",
         [](cPciBrdDynLib& l) {
             uint32_t count = 0;
             return l.getBusChildren(7, 1, nullptr, &count);
         },
         false},
        {"QvPciBrd_GetRootBuses",
         [](cPciBrdDynLib& l) {
             uint32_t count = 0;
             return l.getRootBuses(7, nullptr, &count);
         },
         false},
        {"QvPciBrd_GetBridgeAddress",
         [](cPciBrdDynLib& l) {
             uint8_t bus = 0, device = 0, function = 0;
             return l.getBridgeAddress(7, 1, &bus, &device, &function);
         },
         false},
        {"QvPciBrd_GetBridgeSlotPath",
         [](cPciBrdDynLib& l) {
             cSlotPath out;
             return l.getBridgeSlotPath(7, 1, out);
         },
         false},
        {"QvPciBrd_GetBridgeIds",
         [](cPciBrdDynLib& l) {
             uint32_t ids[4] = {};
             return l.getBridgeIds(7, 1, &ids[0], &ids[1], &ids[2], &ids[3]);
         },
         false},
        {"QvPciBrd_SetAttributeU32", [](cPciBrdDynLib& l) { return l.setAttributeU32(7, 1, 2, 3); },
         false},
        {"QvPciBrd_GetAttributeU32",
         [](cPciBrdDynLib& l) {
             uint32_t value = 0;
             return l.getAttributeU32(7, 1, 2, &value);
         },
         false},
        {"QvPciBrd_OpenBridge", [](cPciBrdDynLib& l) { return l.openBridge(7, 1); }, false},
        {"QvPciBrd_CloseBridge", [](cPciBrdDynLib& l) { return l.closeBridge(7, 1); }, true},
        {"QvPciBrd_EepromUpdate",
         [](cPciBrdDynLib& l) { return l.eepromUpdate(7, 1, 2, 3, 4, 5, 6, nullptr); }, false},
    };
    return all;
}

using BridgeLibraryTest = driver_test::SimulatedSystemTest;

} // namespace

// Each operation reaches its own entry point, exactly once.
TEST_F(BridgeLibraryTest, EveryOperationForwardsToItsEntryPoint)
{
    qverr::LocalStatus status;
    cPciBrdDynLib library(status.status());
    ASSERT_EQ(status.status().code, 0) << status.status().terminatedText();
    ASSERT_EQ(forwarders().size(), 18u);

    for (const Forwarder& forwarder : forwarders()) {
        SCOPED_TRACE(forwarder.function);
        qvkylsim_resetCallCounts();
        const int32_t answer = forwarder.call(library);
        // The simulated library refuses the options 1 and the session 7 it never issued.
        const int32_t refusal = forwarder.function == std::string("QvPciBrd_OpenSession")
                                    ? qvpcibrd_api::kPciBrdErrInvalidParam
                                    : kInvalidSession;
        EXPECT_EQ(answer, refusal);
        // Each call broke the driver contract on purpose, and the library saw it so.
        EXPECT_EQ(qvsim::test::takeContractBreaches().size(), 1u);
        for (const Forwarder& other : forwarders())
            EXPECT_EQ(callsOf(other.function), other.function == forwarder.function ? 1u : 0u)
                << other.function;
    }
}

TEST_F(BridgeLibraryTest, MissingLibraryIsReportedInTheCallersStatusAndNothingIsBound)
{
    constexpr const char* kAbsent = "qvpcibrd_absent.dll";
    qverr::LocalStatus status;
    cPciBrdDynLib library(status.status(), kAbsent);
    // The constructor reports through the status and throws nothing, so the object exists and can
    // be called below.
    EXPECT_EQ(status.status().code, qverr::qvplaterr_invalidParameter);
    driver_test::expectMissingLibrary(driver_test::jsonOf(status.status()), kAbsent);

    for (const Forwarder& forwarder : forwarders()) {
        SCOPED_TRACE(forwarder.function);
        // With nothing bound, the two closing operations answer 0, so cleaning up after a failed
        // load is no failure of its own. The other 16 answer kPciBrdErrNotLoaded.
        EXPECT_EQ(forwarder.call(library), forwarder.closes ? 0 : kPciBrdErrNotLoaded);
    }
}

TEST_F(BridgeLibraryTest, StatusHoldingAnErrorLoadsNothing)
{
    qverr::LocalStatus status;
    using qverr::kPlatErrSystemCall;
    // The error is set before construction, and the default library name is used below, so it is
    // this status that keeps the library from being loaded and not an absent file.
    QVERR_SET(status.status(), kPlatErrSystemCall);
    const std::string before = status.status().terminatedText();

    cPciBrdDynLib library(status.status());
    EXPECT_EQ(status.status().code, qverr::kPlatErrSystemCall);
    // Equal text shows that the first error was neither replaced nor added to.
    EXPECT_EQ(status.status().terminatedText(), before);
    for (const Forwarder& forwarder : forwarders()) {
        SCOPED_TRACE(forwarder.function);
        EXPECT_EQ(forwarder.call(library), forwarder.closes ? 0 : kPciBrdErrNotLoaded);
        EXPECT_EQ(callsOf(forwarder.function), 0u);
    }
}

// A warning counts as success: the library is loaded and bound, and the warning stays.
TEST_F(BridgeLibraryTest, StatusHoldingAWarningStillLoads)
{
    qverr::LocalStatus status;
    QVERR_SET(status.status(), 313002);
    cPciBrdDynLib library(status.status());
    EXPECT_EQ(status.status().code, 313002);
    EXPECT_EQ(library.closeSession(7), kInvalidSession);
    EXPECT_EQ(callsOf("QvPciBrd_CloseSession"), 1u);
    qvsim::test::expectContractBreaches({"session 0x7 was never given out"});
}

// The first missing entry point is the one reported; those bound before it work, and every one
// after it stays unbound, even one the library has.
TEST_F(BridgeLibraryTest, PartlyBoundLibraryReportsItsFirstMissingEntryPoint)
{
    qverr::LocalStatus status;
    cPciBrdDynLib library(status.status(), kBridgeLibraryWithoutParentOrEeprom);
    EXPECT_EQ(status.status().code, qverr::qvplaterr_invalidParameter);
    driver_test::expectMissingEntryPoint(driver_test::jsonOf(status.status()),
                                         "QvPciBrd_GetBridgeParent");

    // Turns false at QvPciBrd_GetBridgeParent and stays so. The six entries before it expect the
    // library's answer, the twelve from it onward the unbound one.
    bool beforeTheMissingOne = true;
    for (const Forwarder& forwarder : forwarders()) {
        SCOPED_TRACE(forwarder.function);
        // Compared as std::string by content, because this literal need not share its address with
        // the one in the table.
        if (forwarder.function == std::string("QvPciBrd_GetBridgeParent"))
            beforeTheMissingOne = false;
        // Both closing operations occur here with different results: QvPciBrd_CloseSession lies
        // before the missing entry and gives the library's answer, QvPciBrd_CloseBridge lies after
        // it and gives 0.
        const int32_t unbound = forwarder.closes ? 0 : kPciBrdErrNotLoaded;
        EXPECT_EQ(forwarder.call(library),
                  beforeTheMissingOne ? kIncompleteLibraryAnswer : unbound);
    }
}
