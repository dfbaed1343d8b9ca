// The cabled-PCIe driver's contract: sessions and device opens, the size query of its texts,
// firmware loading with its time, failures and record, and the misbehaviour it can show.
#include "known_attributes.h"
#include "sim_test_support.h"

#include <watchdog.h>

#include <functional>
#include <optional>
#include <thread>

namespace qvsim::test {
namespace {

using namespace qvcpcie_api;

// The tests write this text attribute freely. It is also expected to hold a non-empty text right
// after set-up, which the held-load test relies on when it reads it.
constexpr uint32_t kTextA = 0x10000200;

// Each test starts with one session and one open of the card at kKx16Location, so open counts
// begin at 1, not 0. Tests that need a second session make their own CabledSession.
class CabledPcieTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // The optional delays opening the session until the base set-up has run; a plain member
        // would already open it while the fixture is being constructed. TearDown resets it before
        // the base tear-down for the same reason.
        m_session.emplace();
        ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(session(), kKx16Location.bus,
                                                     kKx16Location.device, kKx16Location.function,
                                                     &m_card),
                  0);
    }

    void TearDown() override
    {
        // The result is not checked, because a test may have removed the card or reset the
        // simulator by now. The close comes before the session ends, as it needs that session's
        // id.
        CabledPcie_CloseDevice(session(), m_card);
        m_session.reset();
        SimTest::TearDown();
    }

    uint32_t session() const { return **m_session; }

    // Asks for the size with a null buffer, then reads into a string of that size. The size counts
    // the NUL, so "26.3.0f238" takes 11 bytes and the final substr cuts it back to 10 characters.
    // A failed expectation marks the test but still returns whatever was read.
    std::string text(uint32_t attribute)
    {
        uint64_t size = 0;
        EXPECT_EQ(CabledPcie_GetAttributeUTF8(session(), m_card, attribute, nullptr, &size),
                  kCabledPcieErrBufferTooSmall);
        std::string value(size, '\0');
        EXPECT_EQ(CabledPcie_GetAttributeUTF8(session(), m_card, attribute, value.data(), &size),
                  0);
        return value.substr(0, value.find('\0'));
    }

    std::optional<CabledSession> m_session;
    uint16_t m_card = 0;
};

// Index 0 is the oldest event in the log. EXPECT is used because the fatal ASSERT macros cannot
// return from a function that has a result; on failure the caller gets a zeroed event and its own
// checks run on that.
QvKylSimFirmwareEvent firmwareEvent(std::size_t index)
{
    QvKylSimFirmwareEvent event{};
    EXPECT_EQ(qvkylsim_getFirmwareEvent(index, &event), QVKYLSIM_OK) << index;
    return event;
}

TEST_F(CabledPcieTest, SessionIsNonZeroAndListsTheCards)
{
    EXPECT_NE(session(), 0u);
    uint32_t count = 0;
    ASSERT_EQ(CabledPcie_GetDevices(session(), nullptr, &count), kCabledPcieErrBufferTooSmall);
    ASSERT_EQ(count, 1u);
    uint16_t id = 0;
    ASSERT_EQ(CabledPcie_GetDevices(session(), &id, &count), 0);
    EXPECT_EQ(id, m_card);
    EXPECT_EQ(CabledPcie_OpenSession(nullptr), kCabledPcieErrInvalidParam);
    EXPECT_EQ(CabledPcie_CloseSession(0), kCabledPcieErrInvalidSession);
    expectContractBreaches({"CabledPcie_OpenSession(): session is null",
                            "CabledPcie_CloseSession(0x0): session 0x0 was never given out"});
}

TEST_F(CabledPcieTest, NoCardsGiveAnEmptyList)
{
    ASSERT_EQ(qvkylsim_removeCabledPcieCard(m_card), QVKYLSIM_OK);
    uint32_t count = 5;
    // With no card to list, a null buffer is not too small, so the query succeeds instead of
    // returning the error seen with one card. The count starts at 5 to prove that the driver
    // writes the 0.
    EXPECT_EQ(CabledPcie_GetDevices(session(), nullptr, &count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(CabledPcieTest, DeviceOpensAreCountedPerSession)
{
    EXPECT_EQ(CabledPcie_OpenDeviceByDeviceIdentifier(session(), m_card), 0);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 2u);
    EXPECT_EQ(CabledPcie_CloseDevice(session(), m_card), 0);
    EXPECT_EQ(CabledPcie_OpenDeviceByDeviceIdentifier(session(), 0x4444), kCabledPcieErrNoDevice);

    // Another session has no open of its own: it may neither read nor close.
    CabledSession other;
    uint64_t size = 0;
    EXPECT_EQ(CabledPcie_GetAttributeUTF8(*other, m_card, kTextA, nullptr, &size),
              kCabledPcieErrDeviceNotOpen);
    EXPECT_EQ(CabledPcie_CloseDevice(*other, m_card), kCabledPcieErrDeviceNotOpen);
    EXPECT_EQ(openCounts().cabledPcieDeviceOpens, 1u);
    expectContractBreaches({"GetAttributeUTF8(0x", "CloseDevice(0x"});
}

TEST_F(CabledPcieTest, TextsFollowTheSizeQueryProtocol)
{
    uint64_t size = 0;
    ASSERT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, nullptr, &size),
        kCabledPcieErrBufferTooSmall);
    EXPECT_EQ(size, 11u);
    char buffer[11];
    size = 10;
    EXPECT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, buffer, &size),
        kCabledPcieErrBufferTooSmall);
    EXPECT_EQ(size, 11u);
    ASSERT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, buffer, &size), 0);
    EXPECT_STREQ(buffer, "26.3.0f238");
    EXPECT_EQ(CabledPcie_GetAttributeUTF8(session(), m_card, 0x4242, nullptr, &size),
              kCabledPcieErrAttributeUnavailable);
    EXPECT_EQ(CabledPcie_GetAttributeUTF8(session(), m_card, kTextA, buffer, nullptr),
              kCabledPcieErrInvalidParam);
    expectContractBreaches({"size is null"});
}

TEST_F(CabledPcieTest, SetTextCountsItsNul)
{
    // A count of 1 covers just the NUL, so it is the smallest valid count and stores an empty
    // text. A count of 0 has no room for the NUL and is refused further down.
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(session(), m_card, kTextA, "", 1), 0);
    EXPECT_EQ(text(kTextA), "");
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(session(), m_card, kTextA, "abc", 4), 0);
    EXPECT_EQ(text(kTextA), "abc");
    // The NUL must lie inside the count; nothing past it is read.
    const char unterminated[3] = {'x', 'y', 'z'};
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(session(), m_card, kTextA, unterminated, 3),
              kCabledPcieErrInvalidParam);
    EXPECT_EQ(CabledPcie_SetAttributeUTF8(session(), m_card, kTextA, "abc", 0),
              kCabledPcieErrInvalidParam);
    // Both refused writes must leave the earlier text in place.
    EXPECT_EQ(text(kTextA), "abc");

    uint32_t value = 0;
    EXPECT_EQ(CabledPcie_GetAttributeU32(session(), m_card, 0x99, &value),
              kCabledPcieErrAttributeUnavailable);
    // Setting a number that the card did not have makes it readable: the same attribute was
    // unavailable one call earlier.
    EXPECT_EQ(CabledPcie_SetAttributeU32(session(), m_card, 0x99, 17), 0);
    EXPECT_EQ(CabledPcie_GetAttributeU32(session(), m_card, 0x99, &value), 0);
    EXPECT_EQ(value, 17u);
}

TEST_F(CabledPcieTest, TextMisbehaviour)
{
    char buffer[16];
    uint64_t size = 0;

    ASSERT_EQ(qvkylsim_injectFault("CabledPcie_GetAttributeUTF8", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL,
                                   0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // The filler makes both checks meaningful. A NUL within the first 11 bytes could only come
    // from the driver, and an 'x' at index 11 shows that it wrote nothing past the size it was
    // given.
    std::memset(buffer, 'x', sizeof buffer);
    size = 11;
    ASSERT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, buffer, &size), 0);
    EXPECT_EQ(std::memchr(buffer, '\0', 11), nullptr);
    EXPECT_EQ(buffer[11], 'x');

    ASSERT_EQ(qvkylsim_injectFault("CabledPcie_GetAttributeUTF8", QVKYLSIM_FAULT_SIZE_GROWS, 4,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // A buffer of 11 would normally be enough, but the fault adds its parameter 4 to the needed
    // size, so the call fails and reports 15. Callers that size a buffer once and read once have
    // to cope with this.
    size = 11;
    EXPECT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, buffer, &size),
        kCabledPcieErrBufferTooSmall);
    EXPECT_EQ(size, 15u);

    ASSERT_EQ(qvkylsim_injectFault("CabledPcie_GetAttributeUTF8",
                                   QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 1000, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // Only the reported size is wrong here: 11 plus the parameter 1000 gives 1011, while the call
    // succeeds and the text in the buffer is intact. A caller must not use such a size to index
    // its buffer.
    size = 11;
    ASSERT_EQ(
        CabledPcie_GetAttributeUTF8(session(), m_card, kCardAttrFirmwareVersion, buffer, &size), 0);
    EXPECT_EQ(size, 1011u);
    EXPECT_STREQ(buffer, "26.3.0f238");
}

TEST_F(CabledPcieTest, LoadsAndAppliesAreRecorded)
{
    const uint8_t image[] = {1, 2, 3, 4, 5};
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 0), QVKYLSIM_OK);
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 0, m_card), kCabledPcieErrNothingStaged);
    ASSERT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 2, 0x1B10C005, image, sizeof image),
              0);
    // The second load hands over only the first 2 bytes and a different version, so that the apply
    // has two staged images to count and a choice of version to show.
    ASSERT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 3, 7, image, 2), 0);
    ASSERT_EQ(CabledPcie_ApplyFirmware(session(), 1, m_card), 0);

    // The four events in order are the refused apply, the two loads and the apply that worked; the
    // indexes below depend on that order.
    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 4u);
    // An apply that fails is logged as well.
    const QvKylSimFirmwareEvent refused = firmwareEvent(0);
    EXPECT_EQ(refused.kind, QVKYLSIM_FIRMWARE_APPLY_FAILED);
    EXPECT_EQ(refused.status, kCabledPcieErrNothingStaged);
    EXPECT_EQ(refused.imageCount, 0u);
    const QvKylSimFirmwareEvent first = firmwareEvent(1);
    EXPECT_EQ(first.kind, QVKYLSIM_FIRMWARE_LOADED);
    EXPECT_EQ(first.cardId, m_card);
    EXPECT_EQ(first.target, 2u);
    EXPECT_EQ(first.version, 0x1B10C005u);
    EXPECT_EQ(first.byteCount, sizeof image);
    uint64_t size = 0;
    EXPECT_EQ(qvkylsim_getFirmwareEventBytes(1, nullptr, &size), QVKYLSIM_E_BUFFER_TOO_SMALL);
    ASSERT_EQ(size, sizeof image);
    uint8_t copy[sizeof image] = {};
    ASSERT_EQ(qvkylsim_getFirmwareEventBytes(1, copy, &size), QVKYLSIM_OK);
    EXPECT_EQ(std::memcmp(copy, image, sizeof image), 0);

    const QvKylSimFirmwareEvent applied = firmwareEvent(3);
    EXPECT_EQ(applied.kind, QVKYLSIM_FIRMWARE_APPLIED);
    EXPECT_EQ(applied.option, 1);
    EXPECT_EQ(applied.imageCount, 2u);
    // The card now runs the first staged image's version, and nothing is staged any more.
    EXPECT_EQ(text(kCardAttrFirmwareVersion), "27.1.0f5");
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 0, m_card), kCabledPcieErrNothingStaged);
}

TEST_F(CabledPcieTest, FailingLoadIsRecordedAndStagesNothing)
{
    const uint8_t image[] = {9};
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 1, kCabledPcieErrFirmwareLoad), QVKYLSIM_OK);
    EXPECT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, image, 1),
              kCabledPcieErrFirmwareLoad);
    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 1u);
    EXPECT_EQ(firmwareEvent(0).kind, QVKYLSIM_FIRMWARE_LOAD_FAILED);
    EXPECT_EQ(firmwareEvent(0).status, kCabledPcieErrFirmwareLoad);
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 0, m_card), kCabledPcieErrNothingStaged);
    EXPECT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 5), QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, nullptr, 1),
              kCabledPcieErrInvalidParam);
    expectContractBreaches({"image is null"});
}

// Every load is logged with the image it was handed, whatever made it fail.
TEST_F(CabledPcieTest, EveryFailedLoadIsLogged)
{
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 0), QVKYLSIM_OK);
    const uint8_t image[] = {5, 6, 7};
    CabledSession other;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        uint32_t session;
        uint16_t card;
        const uint8_t* image;
        int32_t status;
    };
    const Case kCases[] = {
        {"an injected status",
         [] { qvkylsim_injectStatus("CabledPcie_LoadFirmwareImage", -388871, 0, QVKYLSIM_ONCE); },
         session(), m_card, image, -388871},
        {"the card's load failure status",
         [this] { qvkylsim_setFirmwareLoad(m_card, 0, kCabledPcieErrFirmwareLoad); }, session(),
         m_card, image, kCabledPcieErrFirmwareLoad},
        {"an unknown card", [] {}, session(), 0x4444, image, kCabledPcieErrNoDevice},
        {"a card not open in the session", [] {}, *other, m_card, image,
         kCabledPcieErrDeviceNotOpen},
        {"no image", [] {}, session(), m_card, nullptr, kCabledPcieErrInvalidParam},
    };
    // The last two break the driver contract, as the record shows.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        qvkylsim_clearFirmwareEvents();
        c.arrange();
        EXPECT_EQ(
            CabledPcie_LoadFirmwareImage(c.session, c.card, 4, 0x1B10C005, c.image, sizeof image),
            c.status);
        ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 1u);
        const QvKylSimFirmwareEvent event = firmwareEvent(0);
        EXPECT_EQ(event.kind, QVKYLSIM_FIRMWARE_LOAD_FAILED);
        EXPECT_EQ(event.status, c.status);
        EXPECT_EQ(event.cardId, c.card);
        EXPECT_EQ(event.target, 4u);
        EXPECT_EQ(event.version, 0x1B10C005u);
        EXPECT_EQ(event.byteCount, sizeof image);
        uint64_t size = 0;
        qvkylsim_getFirmwareEventBytes(0, nullptr, &size);
        EXPECT_EQ(size, c.image != nullptr ? sizeof image : 0u);
    }
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 0, m_card), kCabledPcieErrNothingStaged);
    expectContractBreaches({"is not open in the session", "image is null"});
}

TEST_F(CabledPcieTest, ApplyTakesItsTimeAndMayFailKeepingTheStagedImages)
{
    const uint8_t image[] = {1};
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 0), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_setFirmwareApply(m_card, 3, -388877), QVKYLSIM_OK);
    ASSERT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 1, 0x1B10C005, image, 1), 0);
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 2, m_card), -388877);
    EXPECT_EQ(text(kCardAttrFirmwareVersion), "26.3.0f238");

    // No second load follows the failed apply, so the success below shows that the image stayed
    // staged; its event again counts 1 image.
    ASSERT_EQ(qvkylsim_setFirmwareApply(m_card, 1, 0), QVKYLSIM_OK);
    EXPECT_EQ(CabledPcie_ApplyFirmware(session(), 3, m_card), 0);
    EXPECT_EQ(text(kCardAttrFirmwareVersion), "27.1.0f5");

    ASSERT_EQ(qvkylsim_getFirmwareEventCount(), 3u);
    const QvKylSimFirmwareEvent failed = firmwareEvent(1);
    EXPECT_EQ(failed.kind, QVKYLSIM_FIRMWARE_APPLY_FAILED);
    EXPECT_EQ(failed.status, -388877);
    EXPECT_EQ(failed.option, 2);
    EXPECT_EQ(failed.imageCount, 1u);
    const QvKylSimFirmwareEvent applied = firmwareEvent(2);
    EXPECT_EQ(applied.kind, QVKYLSIM_FIRMWARE_APPLIED);
    EXPECT_EQ(applied.option, 3);
    EXPECT_EQ(applied.imageCount, 1u);

    EXPECT_EQ(qvkylsim_setFirmwareApply(m_card, 0, 1), QVKYLSIM_E_INVALID_ARGUMENT);
    EXPECT_EQ(qvkylsim_setFirmwareApply(0x4444, 0, 0), QVKYLSIM_E_NOT_FOUND);
}

// A hold aimed at one card stops its loads and applies while another card's go on.
TEST_F(CabledPcieTest, HoldAimedAtOneCardLetsTheOthersWork)
{
    uint16_t other = 0;
    ASSERT_EQ(qvkylsim_addCabledPcieCard(0x21, 0x02, 0x03, &other), QVKYLSIM_OK);
    // Both cards are open in the same session, so the card id alone decides which call is held.
    ASSERT_EQ(CabledPcie_OpenDeviceByDeviceIdentifier(session(), other), 0);
    for (const uint16_t card : {m_card, other})
        ASSERT_EQ(qvkylsim_setFirmwareLoad(card, 0, 0), QVKYLSIM_OK);
    const uint8_t image[] = {3};
    const auto load = [this, &image](uint16_t card) {
        return CabledPcie_LoadFirmwareImage(session(), card, 0, 1, image, sizeof image);
    };
    const auto apply = [this](uint16_t card) {
        return CabledPcie_ApplyFirmware(session(), 0, card);
    };
    struct Case {
        const char* function;
        // Zero-based position of the card id among the integer arguments, with the session at 0
        // and pointers left out. It is 1 for a load and 2 for an apply, where the option comes
        // first.
        uint32_t idArgument; // (session, id, ...) and (session, option, id)
        std::function<int32_t(uint16_t)> call;
    };
    // The load case must stay first. It stages an image on each card, and without those the
    // applies would report that nothing is staged instead of returning 0.
    const Case kCases[] = {
        {"CabledPcie_LoadFirmwareImage", 1, load},
        {"CabledPcie_ApplyFirmware", 2, apply},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.function);
        const QvKylSimArgumentMatch card = argumentEquals(c.idArgument, m_card);
        ASSERT_EQ(qvkylsim_holdCalls(c.function, &card), QVKYLSIM_OK);
        CallOnThread<int32_t> held([&] { return c.call(m_card); });
        // Waiting here makes sure the first card's call is really stopped before the other card's
        // call runs; otherwise the check that it has not returned would prove little.
        ASSERT_EQ(qvkylsim_waitForHeldCalls(c.function, 1, kDeadlineMs), QVKYLSIM_OK);
        EXPECT_EQ(c.call(other), 0);
        EXPECT_FALSE(held.returned());
        ASSERT_EQ(qvkylsim_releaseCalls(c.function), QVKYLSIM_OK);
        EXPECT_EQ(held.result(), 0);
    }
    EXPECT_EQ(CabledPcie_CloseDevice(session(), other), 0);
}

TEST_F(CabledPcieTest, HeldLoadWaitsWithoutBlockingOtherCalls)
{
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 0), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
    const uint8_t image[] = {1, 2, 3};
    int32_t loaded = 1;
    std::thread loader([&] {
        loaded = CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, image, sizeof image);
    });
    ASSERT_EQ(qvkylsim_waitForCallCount("CabledPcie_LoadFirmwareImage", 1, 30000), QVKYLSIM_OK);

    // The held load keeps no lock: the driver answers other calls meanwhile.
    EXPECT_EQ(heldCalls("CabledPcie_LoadFirmwareImage"), 1u);
    EXPECT_EQ(text(kTextA).empty(), false);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 0u);

    ASSERT_EQ(qvkylsim_holdFirmwareLoads(0), QVKYLSIM_OK);
    qvtest::joinWithin(loader, "the load let go");
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 1u);
}

TEST_F(CabledPcieTest, HeldLoadsWaitInTheQueueOfHeldCalls)
{
    constexpr const char* kLoad = "CabledPcie_LoadFirmwareImage";
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 0, 0), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
    const auto load = [this] {
        const uint8_t image[] = {7};
        return CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, image, sizeof image);
    };
    CallOnThread<int32_t> first(load);
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kLoad, 1, kDeadlineMs), QVKYLSIM_OK);
    // Counted before it waits, unlike a call held on entry.
    EXPECT_EQ(callCount(kLoad), 1u);
    // Lets the one waiting load through but leaves the hold in place, so the second load below has
    // to wait too.
    ASSERT_EQ(qvkylsim_releaseOneCall(kLoad), QVKYLSIM_OK);
    EXPECT_EQ(first.result(), 0);

    // The hold stays until it is lifted, by either name.
    CallOnThread<int32_t> second(load);
    ASSERT_EQ(qvkylsim_waitForHeldCalls(kLoad, 1, kDeadlineMs), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_releaseCalls(kLoad), QVKYLSIM_OK);
    EXPECT_EQ(second.result(), 0);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 2u);
}

TEST_F(CabledPcieTest, ResetEndsAHeldLoad)
{
    ASSERT_EQ(qvkylsim_holdFirmwareLoads(1), QVKYLSIM_OK);
    const uint8_t image[] = {1};
    int32_t loaded = 0;
    std::thread loader(
        [&] { loaded = CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, image, 1); });
    ASSERT_EQ(qvkylsim_waitForCallCount("CabledPcie_LoadFirmwareImage", 1, 30000), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
    qvtest::joinWithin(loader, "the load the reset ended");
    EXPECT_EQ(loaded, kCabledPcieErrNoDevice);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 0u);
}

TEST_F(CabledPcieTest, LoadTakesItsTimeAndStillCompletes)
{
    // The second argument is the load's time and the third its status. Only completion and the
    // logged event are checked, not how long the call took, so a slow machine cannot fail this
    // test.
    ASSERT_EQ(qvkylsim_setFirmwareLoad(m_card, 20, 0), QVKYLSIM_OK);
    const uint8_t image[] = {4};
    EXPECT_EQ(CabledPcie_LoadFirmwareImage(session(), m_card, 0, 1, image, 1), 0);
    EXPECT_EQ(qvkylsim_getFirmwareEventCount(), 1u);
}

} // namespace
} // namespace qvsim::test
