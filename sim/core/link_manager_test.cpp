// The link manager's contract: sessions, the size query of the device list, the 256-byte text
// buffer and the sentinels of unavailable attributes, and the misbehaviour it can be told to show.
#include "known_attributes.h"
#include "sim_test_support.h"

namespace qvsim::test {
namespace {

using namespace qvkylmgr_api;

using LinkManagerTest = SimTest;

TEST_F(LinkManagerTest, SessionsAreDistinctAndEndOnce)
{
    uint32_t first = 0, second = 0;
    ASSERT_EQ(kylManager_initialize(0, &first), 0);
    ASSERT_EQ(kylManager_initialize(0, &second), 0);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(openCounts().linkManagerSessions, 2u);

    EXPECT_EQ(kylManager_finalize(first), 0);
    EXPECT_EQ(kylManager_finalize(first), kKylManErrInvalidSession);
    uint64_t count = 0;
    EXPECT_EQ(kylManager_getDeviceHandles(first, nullptr, &count), kKylManErrInvalidSession);
    EXPECT_EQ(kylManager_getDeviceHandles(second, nullptr, &count), 0);
    EXPECT_EQ(kylManager_waitForNotification(first, 0), kKylManErrInvalidSession);
    EXPECT_EQ(kylManager_waitForNotification(second, 0x1234), 0);
    EXPECT_EQ(kylManager_finalize(second), 0);
    expectContractBreaches({"kylManager_finalize(0x", "kylManager_getDeviceHandles(0x",
                            "kylManager_waitForNotification(0x"});
}

TEST_F(LinkManagerTest, InitializeRefusesOptionsAndANullSession)
{
    uint32_t session = 7;
    EXPECT_EQ(kylManager_initialize(1, &session), kKylManErrInvalidParam);
    EXPECT_EQ(session, 7u);
    EXPECT_EQ(kylManager_initialize(0, nullptr), kKylManErrInvalidParam);
    EXPECT_EQ(openCounts().linkManagerSessions, 0u);
    expectContractBreaches({"kylManager_initialize(0x1): options must be 0",
                            "kylManager_initialize(0x0): session is null"});
}

TEST_F(LinkManagerTest, DeviceListFollowsTheSizeQueryProtocol)
{
    LinkSession session;
    uint64_t count = 0;
    ASSERT_EQ(kylManager_getDeviceHandles(*session, nullptr, &count), 0);
    ASSERT_EQ(count, 4u);

    // One entry short: nothing is written and the count says what is needed.
    std::vector<uint32_t> handles(4, 0);
    count = 3;
    EXPECT_EQ(kylManager_getDeviceHandles(*session, handles.data(), &count),
              kKylManErrBufferTooSmall);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(handles, std::vector<uint32_t>(4, 0));

    count = 4;
    ASSERT_EQ(kylManager_getDeviceHandles(*session, handles.data(), &count), 0);
    EXPECT_EQ(count, 4u);
    for (const uint32_t handle : handles) {
        EXPECT_NE(handle, 0u);
        EXPECT_NE(handle, kKylInvalidDeviceHandle);
    }
    EXPECT_EQ(kylManager_getDeviceHandles(*session, handles.data(), nullptr),
              kKylManErrInvalidParam);
    expectContractBreaches({"count is null"});
}

// Either call of the size-query protocol can fail on its own: the size query is the function's
// first call, the fetch its second. A failing call writes nothing.
TEST_F(LinkManagerTest, EitherCallOfTheDeviceListCanFail)
{
    LinkSession session;
    constexpr int32_t kFailure = -388870;
    for (const uint32_t failing : {0u, 1u}) {
        SCOPED_TRACE(failing == 0 ? "the size query" : "the fetch");
        // The position counts calls from the injection onwards: 0 hits the size query of this
        // round and 1 the fetch. As the failure fires once, nothing carries over into the next
        // round.
        ASSERT_EQ(
            qvkylsim_injectStatus("kylManager_getDeviceHandles", kFailure, failing, QVKYLSIM_ONCE),
            QVKYLSIM_OK);
        uint64_t count = 0;
        EXPECT_EQ(kylManager_getDeviceHandles(*session, nullptr, &count),
                  failing == 0 ? kFailure : 0);
        // A failed query leaves the 0 set above, while a successful one reports the four devices.
        EXPECT_EQ(count, failing == 0 ? 0u : 4u);
        std::vector<uint32_t> handles(4, 0);
        // Set again because a failed size query leaves no usable count for the fetch.
        count = handles.size();
        EXPECT_EQ(kylManager_getDeviceHandles(*session, handles.data(), &count),
                  failing == 1 ? kFailure : 0);
        // Four in both rounds: a successful fetch reports it, and a failed one leaves the value
        // passed in.
        EXPECT_EQ(count, 4u);
        EXPECT_EQ(handles == std::vector<uint32_t>(4, 0), failing == 1);
    }
}

// Starting from 99 proves that the query writes a zero instead of leaving the count alone.
TEST_F(LinkManagerTest, NoDevicesGiveAnEmptyList)
{
    ASSERT_EQ(qvkylsim_loadTopologyText("{}"), QVKYLSIM_OK);
    LinkSession session;
    uint64_t count = 99;
    EXPECT_EQ(kylManager_getDeviceHandles(*session, nullptr, &count), 0);
    EXPECT_EQ(count, 0u);
}

// Position 2 must agree with the third entry of the full list, and the list's size is the first
// position past its end. The handle is reset between the calls so that the earlier result cannot
// pass for the sentinel.
TEST_F(LinkManagerTest, DeviceHandleByPositionLeavesTheSentinelWhenPastTheList)
{
    LinkSession session;
    const std::vector<uint32_t> handles = deviceHandles(*session);
    uint32_t handle = kKylInvalidDeviceHandle;
    EXPECT_EQ(kylManager_getDeviceHandle(*session, 2, 0, 0, &handle), 0);
    EXPECT_EQ(handle, handles[2]);
    handle = kKylInvalidDeviceHandle;
    EXPECT_EQ(kylManager_getDeviceHandle(*session, handles.size(), 0, 0, &handle),
              kKylManErrInvalidParam);
    EXPECT_EQ(handle, kKylInvalidDeviceHandle);
}

// Reads an integer attribute, a text attribute and an unknown one through both functions. The
// wrong type must look the same as a missing attribute: the sentinel together with the unavailable
// status.
TEST_F(LinkManagerTest, AttributeReadsOfEachType)
{
    LinkSession session;
    const uint32_t card = deviceNamed("KX16-0");
    struct Case {
        uint32_t attribute;
        int32_t number; // expected integer read, or the sentinel -1
        int32_t numberStatus;
        const char* text; // expected text read, or "_"
        int32_t textStatus;
    };
    const Case kCases[] = {
        {kLinkAttrKind, 10, 0, "_", kKylManErrAttributeUnavailable},
        {kLinkAttrName, -1, kKylManErrAttributeUnavailable, "KX16-0", 0},
        {0x7777777, -1, kKylManErrAttributeUnavailable, "_", kKylManErrAttributeUnavailable},
    };
    for (const Case& c : kCases) {
        // Starts at a value that is neither expected result, so a read that writes nothing is
        // noticed; the text buffer is filled with 'x' for the same purpose.
        int32_t number = 12345;
        EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, card, c.attribute, &number),
                  c.numberStatus)
            << std::hex << c.attribute;
        EXPECT_EQ(number, c.number) << std::hex << c.attribute;
        char text[kKylTextBufferSize];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(kylManager_getDeviceAttributeUTF8(*session, card, c.attribute, text),
                  c.textStatus)
            << std::hex << c.attribute;
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(LinkManagerTest, AttributeReadsOfAnUnknownDeviceFail)
{
    LinkSession session;
    int32_t number = 0;
    char text[kKylTextBufferSize];
    EXPECT_EQ(
        kylManager_getDeviceAttributeI32(*session, kKylInvalidDeviceHandle, kLinkAttrKind, &number),
        kKylManErrInvalidParam);
    EXPECT_EQ(
        kylManager_getDeviceAttributeUTF8(*session, kKylInvalidDeviceHandle, kLinkAttrName, text),
        kKylManErrInvalidParam);
    EXPECT_EQ(
        kylManager_getDeviceAttributeI32(*session, deviceNamed("KX16-0"), kLinkAttrKind, nullptr),
        kKylManErrInvalidParam);
    expectContractBreaches({"device handle 0xff1f08 was never given out",
                            "device handle 0xff1f08 was never given out", "value is null"});

    // A device that has gone since its handle was given out is the system's change, not the
    // caller's mistake.
    const uint32_t gone = deviceNamed("HostCard-1");
    ASSERT_EQ(qvkylsim_removeDevice(gone), QVKYLSIM_OK);
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, gone, kLinkAttrKind, &number),
              kKylManErrInvalidParam);
}

// Covers an exact fit at 255 bytes, a plain cut from 300, and a two-byte character on either side
// of the limit. In the last case the character starts at byte 255, so the cut falls right before
// it and the 'd' is kept.
TEST_F(LinkManagerTest, LongTextsAreCutToTheBufferAtACharacterBoundary)
{
    LinkSession session;
    const uint32_t card = deviceNamed("KX16-0");
    struct Case {
        std::string stored;
        std::string read;
    };
    const std::string a254(254, 'a');
    const Case kCases[] = {
        {std::string(255, 'b'), std::string(255, 'b')},
        {std::string(300, 'c'), std::string(255, 'c')},
        // A two-byte character at bytes 254 and 255 does not fit: the text ends before it.
        {a254 + "\xC3\xA9" + "tail", a254},
        {a254 + "d\xC3\xA9", a254 + "d"},
    };
    for (const Case& c : kCases) {
        ASSERT_EQ(qvkylsim_setDeviceAttributeText(card, 0x2006C00, c.stored.c_str()), QVKYLSIM_OK);
        // The 16 extra bytes act as a guard zone behind the buffer size the function assumes.
        char text[kKylTextBufferSize + 16];
        std::memset(text, 'x', sizeof text);
        ASSERT_EQ(kylManager_getDeviceAttributeUTF8(*session, card, 0x2006C00, text), 0);
        EXPECT_EQ(std::string(text), c.read);
        // Nothing past the 256 bytes is touched.
        EXPECT_EQ(std::string(text + kKylTextBufferSize, 16), std::string(16, 'x'));
    }
}

// After a refused topology the link manager still opens sessions and lists no devices, and
// initializing gives a warning instead of an error. Resetting the topology brings the normal
// answer back, which shows that the refusal does not outlast it.
TEST_F(LinkManagerTest, RefusedTopologyAnswersAsHardwareThatIsNotThere)
{
    EXPECT_EQ(qvkylsim_loadTopologyText("{\"devices\": 5}"), QVKYLSIM_E_TOPOLOGY_REFUSED);
    uint32_t session = 0;
    EXPECT_EQ(kylManager_initialize(0, &session), kKylManWarnUnavailable);
    EXPECT_NE(session, 0u);
    uint64_t count = 1;
    EXPECT_EQ(kylManager_getDeviceHandles(session, nullptr, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(kylManager_finalize(session), 0);

    ASSERT_EQ(qvkylsim_resetTopology(), QVKYLSIM_OK);
    EXPECT_EQ(kylManager_initialize(0, &session), 0);
    EXPECT_EQ(kylManager_finalize(session), 0);
}

TEST_F(LinkManagerTest, TextWithoutNulFillsTheWholeBufferOnce)
{
    LinkSession session;
    const uint32_t card = deviceNamed("KX16-0");
    ASSERT_EQ(qvkylsim_injectFault("kylManager_getDeviceAttributeUTF8",
                                   QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    char text[kKylTextBufferSize + 1];
    // The guard byte sits just past the 256 bytes, so filling the buffer to the brim must not
    // change it.
    text[kKylTextBufferSize] = 'x';
    ASSERT_EQ(kylManager_getDeviceAttributeUTF8(*session, card, kLinkAttrName, text), 0);
    EXPECT_EQ(std::memchr(text, '\0', kKylTextBufferSize), nullptr);
    EXPECT_EQ(std::string(text, 6), "KX16-0");
    EXPECT_EQ(text[kKylTextBufferSize], 'x');

    // The fault was injected for one call, so this second read gets the text with its NUL again.
    EXPECT_EQ(deviceText(*session, card, kLinkAttrName), "KX16-0");
}

// The growth of 2 shows up at the fetch, not at the size query: the query answers 4, then the
// fetch needs 4 + 2 = 6 and refuses the buffer sized from the first answer.
TEST_F(LinkManagerTest, DeviceListThatGrowsBetweenTheTwoCalls)
{
    LinkSession session;
    ASSERT_EQ(qvkylsim_injectFault("kylManager_getDeviceHandles", QVKYLSIM_FAULT_SIZE_GROWS, 2,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    uint64_t count = 0;
    ASSERT_EQ(kylManager_getDeviceHandles(*session, nullptr, &count), 0);
    EXPECT_EQ(count, 4u);
    std::vector<uint32_t> handles(count, 0);
    EXPECT_EQ(kylManager_getDeviceHandles(*session, handles.data(), &count),
              kKylManErrBufferTooSmall);
    EXPECT_EQ(count, 6u);
    // Used up: the next fetch sees the list as it is.
    EXPECT_EQ(deviceHandles(*session).size(), 4u);
}

// The fault adds 100 to the reported count, giving 104 for four devices, while the call still
// succeeds. The vector has a fifth element that the count of 4 does not offer, and its pattern
// must survive.
TEST_F(LinkManagerTest, CountLargerThanTheBufferNeverWritesPastIt)
{
    LinkSession session;
    ASSERT_EQ(qvkylsim_injectFault("kylManager_getDeviceHandles",
                                   QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 100, QVKYLSIM_ALWAYS),
              QVKYLSIM_OK);
    // Two rounds show that a fault injected for always is not used up by the first call.
    for (int round = 0; round < 2; ++round) {
        std::vector<uint32_t> handles(5, 0xAAAAAAAA);
        uint64_t count = 4;
        ASSERT_EQ(kylManager_getDeviceHandles(*session, handles.data(), &count), 0);
        EXPECT_EQ(count, 104u);
        EXPECT_EQ(handles[4], 0xAAAAAAAA);
    }
}

} // namespace
} // namespace qvsim::test
