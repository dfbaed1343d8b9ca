/*
 * Runs the wrapper against a simulated driver and checks each outcome from both sides: what the
 * wrapper returns or throws, and what the driver counted, such as calls, open sessions and device
 * opens. Tests first shape the simulated system or inject a status or fault, then construct a
 * wrapper or call one, then compare. The simulator's state lies outside the wrapper, so the two
 * loops that inject into its operations reset it at the top of every round. Construction failures
 * the simulator cannot produce come from separate small libraries, chosen through the
 * constructor's library name.
 */
#include "cabled_pcie_driver_wrapper.h"

#include "deps/testing/driver_status_expectations.h"
#include "deps/testing/simulated_system_fixture.h"
#include "failing_allocator.h"
#include "qvdrivers/qvcpcie.h"
#include "qvkylsim/control.h"
#include "status/local_status.h"
#include "status/platform_codes.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <new>
#include <set>
#include <string>
#include <vector>

using namespace nQvKylConfixExpert_15_0;
using namespace qvcpcie_api;
using driver_test::expectThrows;
using driver_test::thrownStatus;

namespace {

// The default simulated system's PCIe-KX16 card: identifier, PCI location and text attributes.
constexpr uint16_t kCard = 42;
constexpr uint8_t kCardBus = 0x03;
constexpr uint8_t kCardDevice = 0x0B;
constexpr uint8_t kCardFunction = 0x02;
constexpr uint32_t kSerialAttribute = 0x10000200;
constexpr const char* kSerialText = "QV PCIe-KX16 S/N 01A2B3C4";
constexpr uint32_t kVersionAttribute = 0x10000400;
constexpr uint32_t kNumberAttribute = 0x10000500;

// A failure the simulated driver never answers by itself.
constexpr int32_t kInjectedFailure = -388899;

using driver_test::kDeadlineMs;
using CabledPcieDriverWrapperTest = driver_test::SimulatedSystemTest;

// The card must already be open in the wrapper's session. A driver failure leaves here as an
// exception, so the check on the result only catches an unexpected warning.
std::string textOf(cCabledPcieDriverWrapper& wrapper, uint32_t attribute)
{
    std::string text;
    EXPECT_EQ(wrapper.getAttributeUTF8(kCard, attribute, text), 0);
    return text;
}

// The call count of a test driver after loading it afresh: 1 each time only when nobody else
// kept it loaded in between.
int callsOfFreshlyLoaded(const char* library)
{
    qverr::LocalStatus status;
    // The module is local, so the library is let go again on return. The counter lives inside the
    // library and starts over only if that was the last hold on it.
    const cLoadedModule module(library, status.status());
    using tCalls = int (*)();
    const auto calls =
        reinterpret_cast<tCalls>(module.getSymbol("cabledPcieTestLibraryCalls", status.status()));
    // A missing entry point gives -1, which cannot be mistaken for a count, since the first call
    // already answers 1.
    return calls != nullptr ? calls() : -1;
}

} // namespace

TEST_F(CabledPcieDriverWrapperTest, HoldsOneDriverSessionForItsLifetime)
{
    {
        const cCabledPcieDriverWrapper wrapper;
        EXPECT_EQ(openCounts().cabledPcieSessions, 1u);
        // Checked while the wrapper is still alive. The inner block then ends its life, so that
        // the counts below show what the destructor did.
        EXPECT_EQ(callsOf("CabledPcie_CloseSession"), 0u);
    }
    EXPECT_EQ(openCounts().cabledPcieSessions, 0u);
    EXPECT_EQ(callsOf("CabledPcie_OpenSession"), 1u);
    EXPECT_EQ(callsOf("CabledPcie_CloseSession"), 1u);
}

// A missing library, a missing entry point and a session the driver numbers 0 each fail the
// construction; a library that was loaded is unloaded again before the exception leaves.
TEST_F(CabledPcieDriverWrapperTest, ConstructionFailsOnAnIncompleteDriver)
{
    // Load means the library is not found, Lookup that it loads but lacks an entry point, and
    // Session that everything binds but the open hands out session 0. The first two share one
    // platform status, while the third has a driver status of its own.
    enum class Fails { Load, Lookup, Session };
    struct Case {
        const char* library;
        Fails fails;
        const char* missing; // the path or the entry point the loader names
    };
    const Case cases[] = {
        {"qvcpcie_absent.dll", Fails::Load, "qvcpcie_absent.dll"},
        {"cpcie_test_lacks_apply_firmware.dll", Fails::Lookup, "CabledPcie_ApplyFirmware"},
        {"cpcie_test_session_zero.dll", Fails::Session, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // An exception from the constructor means the wrapper's destructor never runs. Unloading
        // therefore rests on the module member, which is already constructed and is destroyed as
        // the exception leaves.
        const auto construct = [&] { cCabledPcieDriverWrapper wrapper(c.library); };
        if (c.fails == Fails::Session) {
            // The driver's open answered 0 here, so the wrapper itself raises this failure. That
            // is why the expected text differs from the "l_Status" of an open that the driver
            // refuses.
            expectThrows(construct, kCabledPcieErrUnavailable, "(-388830-2)");
        } else {
            const auto json = thrownStatus(construct, qverr::qvplaterr_invalidParameter);
            if (c.fails == Fails::Load)
                driver_test::expectMissingLibrary(json, c.missing);
            else
                driver_test::expectMissingEntryPoint(json, c.missing);
        }
        if (c.fails != Fails::Load) {
            // Both calls are needed. The constructor never touches the counter, so the first call
            // answers 1 even if the library was left loaded. In that case the count would survive
            // and the second call would answer 2.
            EXPECT_EQ(callsOfFreshlyLoaded(c.library), 1);
            EXPECT_EQ(callsOfFreshlyLoaded(c.library), 1);
        }
    }
    // The test libraries bring their own CabledPcie_OpenSession, so the simulated driver's count
    // stays at 0 even though the last case did open a session.
    EXPECT_EQ(callsOf("CabledPcie_OpenSession"), 0u);
}

TEST_F(CabledPcieDriverWrapperTest, FailingSessionOpenThrowsTheDriversStatus)
{
    // Two of the driver's own codes and a plain -1 show that the status is passed on unchanged,
    // whether or not it is a code the driver defines.
    for (const int32_t status : {kCabledPcieErrInternal, kCabledPcieErrUnavailable, -1}) {
        SCOPED_TRACE(status);
        ASSERT_EQ(qvkylsim_injectStatus("CabledPcie_OpenSession", status, 0, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
        expectThrows([] { cCabledPcieDriverWrapper wrapper; }, status, "l_Status");
        // A failed open must leave no session behind, because no destructor will run to close one.
        EXPECT_EQ(openCounts().cabledPcieSessions, 0u);
    }
    // A warning counts as success.
    ASSERT_EQ(qvkylsim_injectStatus("CabledPcie_OpenSession", 388801, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    const cCabledPcieDriverWrapper wrapper;
    EXPECT_EQ(openCounts().cabledPcieSessions, 1u);
}

namespace {

// One driver call of a wrapper operation on the open PCIe-KX16 card; skipCalls tells which call
// of the function it is (1 for the fetch of a size query).
struct Operation {
    // The name is more than a trace label: the failure test looks for "size query" and for
    // "openDeviceByPciLocation" in it to decide which rows skip the warning check. Renaming a row
    // can change what is tested.
    const char* name;
    // The entry point's name, under which the simulator both injects the status and counts the
    // calls.
    const char* function;
    uint32_t skipCalls;
    std::function<int32_t(cCabledPcieDriverWrapper&)> call;
};

// Built once and shared. The calls keep their buffers and results in locals, so one operation can
// be run twice in a round, first for the failure and then for the warning.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> all = {
        {"getDevices size query", "CabledPcie_GetDevices", 0,
         [](cCabledPcieDriverWrapper& w) {
             // This row and the next make the same call. Only skipCalls differs: 0 strikes the
             // size query, 1 lets it pass and strikes the fetch.
             std::set<uint16_t> ids;
             return w.getDevices(ids);
         }},
        {"getDevices fetch", "CabledPcie_GetDevices", 1,
         [](cCabledPcieDriverWrapper& w) {
             std::set<uint16_t> ids;
             return w.getDevices(ids);
         }},
        {"openDeviceByDeviceIdentifier", "CabledPcie_OpenDeviceByDeviceIdentifier", 0,
         [](cCabledPcieDriverWrapper& w) { return w.openDeviceByDeviceIdentifier(kCard); }},
        {"openDeviceByPciLocation", "CabledPcie_OpenDeviceByPciLocation", 0,
         [](cCabledPcieDriverWrapper& w) -> int32_t {
             // This open answers an identifier instead of a status, so it is mapped to 0 or -1 to
             // fit the common signature.
             return w.openDeviceByPciLocation(kCardBus, kCardDevice, kCardFunction) == kCard ? 0
                                                                                             : -1;
         }},
        {"loadFirmwareImage", "CabledPcie_LoadFirmwareImage", 0,
         [](cCabledPcieDriverWrapper& w) {
             const uint8_t image[] = {1, 2, 3};
             return w.loadFirmwareImage(kCard, 1, 0x1A30C0EE, image, sizeof image);
         }},
        {"applyFirmware", "CabledPcie_ApplyFirmware", 0,
         [](cCabledPcieDriverWrapper& w) {
             const uint8_t image[] = {1};
             // An image is staged first, because an apply with nothing staged is refused for that
             // reason alone. The injected status belongs to CabledPcie_ApplyFirmware and leaves
             // this load alone.
             w.loadFirmwareImage(kCard, 1, 0x1A30C0EE, image, sizeof image);
             return w.applyFirmware(0, kCard);
         }},
        {"getAttributeUTF8 size query", "CabledPcie_GetAttributeUTF8", 0,
         [](cCabledPcieDriverWrapper& w) {
             std::string text;
             return w.getAttributeUTF8(kCard, kSerialAttribute, text);
         }},
        {"getAttributeUTF8 fetch", "CabledPcie_GetAttributeUTF8", 1,
         [](cCabledPcieDriverWrapper& w) {
             std::string text;
             return w.getAttributeUTF8(kCard, kSerialAttribute, text);
         }},
        {"getAttributeU32", "CabledPcie_GetAttributeU32", 0,
         [](cCabledPcieDriverWrapper& w) {
             uint32_t value = 0;
             return w.getAttributeU32(kCard, kNumberAttribute, &value);
         }},
        {"setAttributeUTF8", "CabledPcie_SetAttributeUTF8", 0,
         [](cCabledPcieDriverWrapper& w) {
             return w.setAttributeUTF8(kCard, kSerialAttribute, "text");
         }},
        {"setAttributeU32", "CabledPcie_SetAttributeU32", 0,
         [](cCabledPcieDriverWrapper& w) { return w.setAttributeU32(kCard, kNumberAttribute, 7); }},
    };
    return all;
}

} // namespace

TEST_F(CabledPcieDriverWrapperTest, DriverFailuresAreThrownAndWarningsAnswered)
{
    constexpr int32_t kWarning = 388877;
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        // The injections below are made with QVKYLSIM_ALWAYS and must not reach the next
        // operation. The previous round's wrapper has already closed its session, since it lives
        // inside the loop body.
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_setCardAttributeU32(kCard, kNumberAttribute, 5), QVKYLSIM_OK);
        // No delay and status 0, so that firmware loads neither wait nor fail except by injection.
        ASSERT_EQ(qvkylsim_setFirmwareLoad(kCard, 0, 0), QVKYLSIM_OK);
        cCabledPcieDriverWrapper wrapper;
        ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);

        // The open just above counts as a call too. Without this reset the
        // openDeviceByDeviceIdentifier row would find 2 calls where it expects 1.
        qvkylsim_resetCallCounts();
        ASSERT_EQ(qvkylsim_injectStatus(operation.function, kInjectedFailure, operation.skipCalls,
                                        QVKYLSIM_ALWAYS),
                  QVKYLSIM_OK);
        expectThrows([&] { operation.call(wrapper); }, kInjectedFailure, "l_Result");
        // A failing size query ends the operation before its fetch.
        EXPECT_EQ(callsOf(operation.function), operation.skipCalls + 1);

        // A size query's own answer is a failure that an injected warning does not replace, and
        // the location open answers the card's identifier.
        const std::string name = operation.name;
        if (name.find("size query") != std::string::npos || name == "openDeviceByPciLocation")
            continue;
        ASSERT_EQ(qvkylsim_injectStatus(operation.function, kWarning, operation.skipCalls,
                                        QVKYLSIM_ALWAYS),
                  QVKYLSIM_OK);
        // A warning is positive and is handed back as the result instead of being thrown. For the
        // fetch rows this shows that the fetch's status is the one answered.
        EXPECT_EQ(operation.call(wrapper), kWarning);
    }
}

// What the driver itself refuses is thrown just the same: no code is tolerated by the wrapper.
TEST_F(CabledPcieDriverWrapperTest, DriverRefusalsAreThrown)
{
    struct Case {
        const char* name;
        int32_t code;
        std::function<void(cCabledPcieDriverWrapper&)> call;
    };
    const Case cases[] = {
        {"no card at the location", kCabledPcieErrNoDevice,
         [](cCabledPcieDriverWrapper& w) { w.openDeviceByPciLocation(5, 0, 0); }},
        {"unknown identifier", kCabledPcieErrNoDevice,
         [](cCabledPcieDriverWrapper& w) { w.openDeviceByDeviceIdentifier(0x7777); }},
        {"card not open", kCabledPcieErrDeviceNotOpen,
         [](cCabledPcieDriverWrapper& w) {
             std::string text;
             w.getAttributeUTF8(kCard, kSerialAttribute, text);
         }},
        {"nothing staged", kCabledPcieErrNothingStaged,
         [](cCabledPcieDriverWrapper& w) {
             // The card is opened first so that the refusal comes from the missing image and not
             // from a closed card. The two absent-attribute cases open it for the same reason.
             w.openDeviceByDeviceIdentifier(kCard);
             w.applyFirmware(0, kCard);
         }},
        {"absent text attribute", kCabledPcieErrAttributeUnavailable,
         [](cCabledPcieDriverWrapper& w) {
             w.openDeviceByDeviceIdentifier(kCard);
             std::string text;
             w.getAttributeUTF8(kCard, 0x10000999, text);
         }},
        {"absent number attribute", kCabledPcieErrAttributeUnavailable,
         [](cCabledPcieDriverWrapper& w) {
             w.openDeviceByDeviceIdentifier(kCard);
             uint32_t value = 0;
             w.getAttributeU32(kCard, 0x10000999, &value);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wrapper means a new session for every case, so an open made by one case cannot
        // serve another.
        cCabledPcieDriverWrapper wrapper;
        expectThrows([&] { c.call(wrapper); }, c.code, "l_Result");
    }
    // Reading a card that is not open breaks the driver contract, as the library saw.
    qvsim::test::expectContractBreaches({"is not open in the session"});
}

TEST_F(CabledPcieDriverWrapperTest, OpensAreCountedAndCloseNeverThrows)
{
    cCabledPcieDriverWrapper wrapper;
    // Both ways of opening count towards the same card: two opens here, then two closes to bring
    // the count from 2 to 0.
    EXPECT_EQ(wrapper.openDeviceByPciLocation(kCardBus, kCardDevice, kCardFunction), kCard);
    EXPECT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 2u);
    EXPECT_EQ(wrapper.closeDevice(kCard), 0);
    EXPECT_EQ(wrapper.closeDevice(kCard), 0);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 0u);

    // Failures of a close come back as they are.
    EXPECT_EQ(wrapper.closeDevice(kCard), kCabledPcieErrDeviceNotOpen);
    qvsim::test::expectContractBreaches({"is not open in the session"});
    ASSERT_EQ(qvkylsim_injectStatus("CabledPcie_CloseDevice", kInjectedFailure, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    EXPECT_EQ(wrapper.closeDevice(kCard), kInjectedFailure);
}

TEST_F(CabledPcieDriverWrapperTest, ListsTheCardsInNumericOrder)
{
    cCabledPcieDriverWrapper wrapper;
    // 99 is no card of the simulated system. It must be gone afterwards, which shows that the list
    // replaces the set's old contents and does not add to them.
    std::set<uint16_t> ids = {99};
    EXPECT_EQ(wrapper.getDevices(ids), 0);
    EXPECT_EQ(ids, std::set<uint16_t>{kCard});

    uint16_t second = 0;
    uint16_t third = 0;
    ASSERT_EQ(qvkylsim_addCabledPcieCard(9, 0, 0, &second), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_addCabledPcieCard(7, 0, 1, &third), QVKYLSIM_OK);
    // The same session now has three cards where it had one, so the size has to be asked for again
    // on every listing.
    EXPECT_EQ(wrapper.getDevices(ids), 0);
    EXPECT_EQ(ids, (std::set<uint16_t>{kCard, second, third}));
}

TEST_F(CabledPcieDriverWrapperTest, NoCardsEndAfterTheSizeQuery)
{
    ASSERT_EQ(qvkylsim_loadTopologyText("{}"), QVKYLSIM_OK);
    cCabledPcieDriverWrapper wrapper;
    // Starts with a card in the set, so that an early end which forgot to clear the old contents
    // would show.
    std::set<uint16_t> ids = {kCard};
    EXPECT_EQ(wrapper.getDevices(ids), 0);
    EXPECT_TRUE(ids.empty());
    // A size query that answers zero leaves nothing to fetch, so a second call would be needless.
    EXPECT_EQ(callsOf("CabledPcie_GetDevices"), 1u);
}

// The driver misbehaving between the two calls of a size query: nothing outside the buffers is
// read or written (AddressSanitizer watches), and what is taken is what the buffer holds.
TEST_F(CabledPcieDriverWrapperTest, SizeQueriesTakeNothingBeyondTheirBuffer)
{
    struct Case {
        const char* name;
        int32_t fault;
        uint32_t amount;
        int32_t thrown; // 0: no exception
        std::string text;
    };
    // The serial text has 25 characters, so the size query leads to a buffer of 26 with its NUL.
    // If the size grows by 3 before the fetch, the driver refuses the buffer. A reported count far
    // beyond the buffer must be cut to what it holds. Without a NUL all 26 places are text, hence
    // the added "#".
    const Case cases[] = {
        {"size grows", QVKYLSIM_FAULT_SIZE_GROWS, 3, kCabledPcieErrBufferTooSmall, ""},
        {"count exceeds buffer", QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 1000, 0, kSerialText},
        // The buffer holds exactly the text and its NUL's place, which the driver fills.
        {"text without NUL", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0, 0, std::string(kSerialText) + "#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        cCabledPcieDriverWrapper wrapper;
        ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);

        ASSERT_EQ(
            qvkylsim_injectFault("CabledPcie_GetAttributeUTF8", c.fault, c.amount, QVKYLSIM_ONCE),
            QVKYLSIM_OK);
        // A value no case expects: it must survive when the call throws and be replaced when it
        // succeeds.
        std::string text = "before";
        if (c.thrown != 0) {
            expectThrows([&] { wrapper.getAttributeUTF8(kCard, kSerialAttribute, text); }, c.thrown,
                         "l_Result");
            EXPECT_EQ(text, "before");
        } else {
            EXPECT_EQ(wrapper.getAttributeUTF8(kCard, kSerialAttribute, text), 0);
            EXPECT_EQ(text, c.text);
        }

        if (c.fault == QVKYLSIM_FAULT_TEXT_WITHOUT_NUL) continue; // a text fault only
        // The fault is injected for one function and used once, so the device list needs its own
        // injection after the text read has used up the first.
        ASSERT_EQ(qvkylsim_injectFault("CabledPcie_GetDevices", c.fault, c.amount, QVKYLSIM_ONCE),
                  QVKYLSIM_OK);
        std::set<uint16_t> ids;
        if (c.thrown != 0) {
            expectThrows([&] { wrapper.getDevices(ids); }, c.thrown, "l_Result");
            EXPECT_TRUE(ids.empty());
        } else {
            EXPECT_EQ(wrapper.getDevices(ids), 0);
            EXPECT_EQ(ids, std::set<uint16_t>{kCard});
        }
    }
}

TEST_F(CabledPcieDriverWrapperTest, TextAttributesRoundTrip)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    EXPECT_EQ(textOf(wrapper, kSerialAttribute), kSerialText);
    EXPECT_EQ(textOf(wrapper, kVersionAttribute), "26.3.0f238");

    // The empty text is passed with its NUL counted, which the driver requires.
    const std::string texts[] = {"", "x", "Ch\xC3\xA2ssis \xE6\xB0\xB4", std::string(1000, 'k')};
    for (const std::string& text : texts) {
        EXPECT_EQ(wrapper.setAttributeUTF8(kCard, kSerialAttribute, text), 0);
        EXPECT_EQ(textOf(wrapper, kSerialAttribute), text);
    }
}

TEST_F(CabledPcieDriverWrapperTest, NumberAttributesRoundTrip)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    // All bits set would read as -1 if taken for a status. The value travels through the pointer
    // and the status through the result, so it must not be thrown as a failure.
    ASSERT_EQ(qvkylsim_setCardAttributeU32(kCard, kNumberAttribute, 0xFFFFFFFF), QVKYLSIM_OK);
    uint32_t value = 0;
    EXPECT_EQ(wrapper.getAttributeU32(kCard, kNumberAttribute, &value), 0);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(wrapper.setAttributeU32(kCard, kNumberAttribute, 42), 0);
    EXPECT_EQ(wrapper.getAttributeU32(kCard, kNumberAttribute, &value), 0);
    EXPECT_EQ(value, 42u);
}

TEST_F(CabledPcieDriverWrapperTest, FirmwareIsStagedAfterTheCardsDelayAndApplied)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    ASSERT_EQ(qvkylsim_setFirmwareLoad(kCard, 30, 0), QVKYLSIM_OK);
    // The zero byte in the middle shows that the image is passed by its byte count and not cut off
    // like a text.
    const std::vector<uint8_t> image = {0x51, 0x56, 0x00, 0xFF, 0x10};
    EXPECT_EQ(wrapper.loadFirmwareImage(kCard, 2, 0x1A30C0EE, image.data(), image.size()), 0);
    // The option comes before the identifier here, unlike in the other calls, where the identifier
    // is first. The values 7 and 42 differ, so swapping them would show in the event below.
    EXPECT_EQ(wrapper.applyFirmware(7, kCard), 0);

    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 2u);
    QvKylSimFirmwareEvent loaded{};
    ASSERT_EQ(qvkylsim_getFirmwareEvent(0, &loaded), QVKYLSIM_OK);
    EXPECT_EQ(loaded.kind, QVKYLSIM_FIRMWARE_LOADED);
    EXPECT_EQ(loaded.cardId, kCard);
    EXPECT_EQ(loaded.target, 2u);
    EXPECT_EQ(loaded.version, 0x1A30C0EEu);
    // Sized before the call, because the simulator writes the image's bytes into this storage.
    std::vector<uint8_t> staged(image.size());
    uint64_t size = staged.size();
    ASSERT_EQ(qvkylsim_getFirmwareEventBytes(0, staged.data(), &size), QVKYLSIM_OK);
    EXPECT_EQ(staged, image);

    QvKylSimFirmwareEvent applied{};
    ASSERT_EQ(qvkylsim_getFirmwareEvent(1, &applied), QVKYLSIM_OK);
    EXPECT_EQ(applied.kind, QVKYLSIM_FIRMWARE_APPLIED);
    EXPECT_EQ(applied.option, 7);
    EXPECT_EQ(applied.imageCount, 1u);
}

TEST_F(CabledPcieDriverWrapperTest, FailingFirmwareLoadThrowsTheCardsStatus)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    ASSERT_EQ(qvkylsim_setFirmwareLoad(kCard, 10, kCabledPcieErrFirmwareLoad), QVKYLSIM_OK);
    const uint8_t image[] = {1, 2, 3, 4};
    expectThrows([&] { wrapper.loadFirmwareImage(kCard, 1, 0x01234567, image, sizeof image); },
                 kCabledPcieErrFirmwareLoad, "l_Result");

    QvKylSimFirmwareEvent failed{};
    ASSERT_EQ(qvkylsim_getFirmwareEvent(0, &failed), QVKYLSIM_OK);
    EXPECT_EQ(failed.kind, QVKYLSIM_FIRMWARE_LOAD_FAILED);
    // The failed event still records all 4 bytes, so the whole image reached the driver before the
    // card's status came back.
    EXPECT_EQ(failed.byteCount, sizeof image);
    // Nothing was staged.
    expectThrows([&] { wrapper.applyFirmware(0, kCard); }, kCabledPcieErrNothingStaged, "l_Result");
}

// The wrapper holds no lock: a firmware load waiting in the driver does not hold up the calls of
// other threads.
TEST_F(CabledPcieDriverWrapperTest, OtherCallsGoOnWhileAFirmwareLoadWaits)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
    // Runs on a thread of its own. The image is a local of the lambda, so it stays alive until the
    // load returns.
    auto load = std::async(std::launch::async, [&] {
        const uint8_t image[] = {9};
        return wrapper.loadFirmwareImage(kCard, 1, 1, image, sizeof image);
    });
    // Waits until the load has entered the driver; otherwise the read below could finish before
    // the load had begun and prove nothing. A failed expectation does not end the test here, so
    // the hold is still released further down. Returning early would block in the future's
    // destructor while the load is held.
    EXPECT_EQ(qvkylsim_waitForCallCount("CabledPcie_LoadFirmwareImage", 1, kDeadlineMs),
              QVKYLSIM_OK);

    EXPECT_EQ(textOf(wrapper, kSerialAttribute), kSerialText);
    // A wait of zero only asks for the state: timeout means that the load was still held when the
    // text read had finished.
    EXPECT_EQ(load.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // Must come before the get below, which would otherwise wait for a load that is never let go.
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(0), QVKYLSIM_OK);
    qvtest::finishesWithin([&] { EXPECT_EQ(load.get(), 0); }, "the firmware load let go");
}

// Running out of memory in any allocation of a size query throws and leaks nothing
// (LeakSanitizer watches); the driver may fail too, when it shares the allocator.
TEST_F(CabledPcieDriverWrapperTest, OutOfMemoryThrowsAndLeaksNothing)
{
    cCabledPcieDriverWrapper wrapper;
    ASSERT_EQ(wrapper.openDeviceByDeviceIdentifier(kCard), 0);
    // Declared outside the repeated body so that the check after a round can see what that round
    // left in them.
    std::set<uint16_t> ids;
    std::string text;
    qvtest::forEachAllocationFailure(
        [&] {
            // Either exception is an accepted end of a round. The one wrapper serves all rounds,
            // so a failed round must also leave its session and the open card usable.
            try {
                wrapper.getDevices(ids);
                wrapper.getAttributeUTF8(kCard, kSerialAttribute, text);
            } catch (const std::bad_alloc&) {
            } catch (const qverr::Exception&) {
            }
        },
        [&](bool refused) {
            // After a refused allocation the outputs may be incomplete, so their contents are
            // compared only in a round where no allocation was refused.
            if (refused) return;
            EXPECT_EQ(ids, std::set<uint16_t>{kCard});
            EXPECT_EQ(text, kSerialText);
        });
}
