// The bridge library's contract: sessions, lookups that find nothing, the size-query protocol of
// its lists and of the slot path text, and the misbehaviour it can be told to show.
#include "sim_test_support.h"

#include <functional>
#include <optional>

namespace qvsim::test {
namespace {

using namespace qvpcibrd_api;

// Gives each test one open session, reached through session(), and two helpers that turn slot
// paths into handles and back. The helpers check their own calls, so a test can use their results
// directly.
class BridgeLibraryTest : public SimTest {
protected:
    void SetUp() override
    {
        // The base comes first: the session is a call into the simulated system, so it is opened
        // only once the base's setup has run.
        SimTest::SetUp();
        m_session.emplace();
    }

    // The first dereference opens the optional, the second gets the handle out of the
    // BridgeSession. It is valid only after SetUp.
    uint32_t session() const { return **m_session; }

    // A failed lookup is reported with its path but does not stop the test. The result is then
    // kInvalidBridgeHandle, because a failed lookup leaves the output alone.
    uint32_t bridgeAt(const char* path)
    {
        uint32_t bridge = kInvalidBridgeHandle;
        EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(session(), path, &bridge), 0) << path;
        return bridge;
    }

    // Uses the library's two steps: a query with a null buffer for the size, then a fetch into a
    // string of that size.
    std::string slotPathOf(uint32_t bridge)
    {
        uint32_t size = 0;
        EXPECT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, nullptr, &size),
                  kPciBrdErrBufferTooSmall);
        // The size counts the NUL, so the string holds one character more than the text: 11 for
        // "MR00:1C,00".
        std::string text(size, '\0');
        EXPECT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text.data(), &size), 0);
        // Cuts off the NUL that was fetched with the text. Without one, find gives npos and the
        // whole string is kept.
        return text.substr(0, text.find('\0'));
    }

    // Optional so that it can stay empty until SetUp, as the fixture is constructed before that
    // runs.
    std::optional<BridgeSession> m_session;
};

TEST_F(BridgeLibraryTest, SessionsMustBeOpen)
{
    uint32_t other = 0;
    EXPECT_EQ(QvPciBrd_OpenSession(3, &other), kPciBrdErrInvalidParam);
    ASSERT_EQ(QvPciBrd_OpenSession(0, &other), 0);
    EXPECT_NE(other, session());
    EXPECT_EQ(QvPciBrd_CloseSession(other), 0);
    EXPECT_EQ(QvPciBrd_CloseSession(other), kPciBrdErrInvalidSession);
    uint32_t bridge = 0;
    EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(other, "MR00:1C,00", &bridge),
              kPciBrdErrInvalidSession);
    expectContractBreaches({"QvPciBrd_OpenSession(0x3): options must be 0",
                            "QvPciBrd_CloseSession(0x", "QvPciBrd_FindBridgeBySlotPath(0x"});
}

TEST_F(BridgeLibraryTest, SlotPathLookups)
{
    struct Case {
        const char* path;
        int32_t status;
    };
    const Case kCases[] = {
        {"MR00:1C,00", 0},
        {"mr00:1c,00", 0},
        {"MR00:1C,01", kPciBrdErrNotFound},
        {"MR00:", kPciBrdErrNotFound},
        {"MR00:1C,", kPciBrdErrInvalidParam},
        {"MR00:1C,0", kPciBrdErrInvalidParam},
        {"_", kPciBrdErrInvalidParam},
        {"", kPciBrdErrInvalidParam},
    };
    for (const Case& c : kCases) {
        uint32_t bridge = 0x5A5A5A5A;
        EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(session(), c.path, &bridge), c.status) << c.path;
        if (c.status != 0) {
            EXPECT_EQ(bridge, 0x5A5A5A5Au) << c.path;
        }
    }
    uint32_t bridge = 0;
    EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(session(), nullptr, &bridge), kPciBrdErrInvalidParam);
    expectContractBreaches({"slot path is null"});
}

TEST_F(BridgeLibraryTest, AddressesParentsAndIdentifiers)
{
    const uint32_t bridge = bridgeAt("MR00:01,00");
    uint8_t bus = 0, device = 0, function = 0;
    ASSERT_EQ(QvPciBrd_GetBridgeAddress(session(), bridge, &bus, &device, &function), 0);
    EXPECT_EQ(bus, 1);

    uint32_t found = 0;
    // The way back: the address of the bridge found by path must lead to the same handle.
    EXPECT_EQ(QvPciBrd_FindBridgeByAddress(session(), 1, 8, 2, &found), 0);
    EXPECT_EQ(found, bridge);
    // Bus 3 lies behind this bridge, while the bridge itself sits on bus 1; the two lookups must
    // not confuse them.
    EXPECT_EQ(QvPciBrd_FindParentBridgeForBus(session(), 3, &found), 0);
    EXPECT_EQ(found, bridge);
    EXPECT_EQ(QvPciBrd_GetBridgeParent(session(), bridge, &found), 0);
    EXPECT_EQ(found, bridgeAt("MR00:01"));
    // "MR00:01" has no bridge above it. The preset value shows that the failed parent lookup does
    // not touch its output.
    found = 0x77;
    EXPECT_EQ(QvPciBrd_GetBridgeParent(session(), bridgeAt("MR00:01"), &found), kPciBrdErrNotFound);
    EXPECT_EQ(found, 0x77u);
    EXPECT_EQ(QvPciBrd_FindBridgeByAddress(session(), 9, 9, 9, &found), kPciBrdErrNotFound);

    uint32_t ids[4] = {};
    ASSERT_EQ(QvPciBrd_GetBridgeIds(session(), bridge, &ids[0], &ids[1], &ids[2], &ids[3]), 0);
    EXPECT_EQ(ids[3], 1u);

    // The lookup's not-found handle is no bridge.
    EXPECT_EQ(QvPciBrd_GetBridgeAddress(session(), kInvalidBridgeHandle, &bus, &device, &function),
              kPciBrdErrInvalidBridge);
}

TEST_F(BridgeLibraryTest, ListsFollowTheSizeQueryProtocol)
{
    using Fetch = std::function<int32_t(uint32_t*, uint32_t*)>;
    struct Case {
        const char* what;
        Fetch fetch;
        uint32_t entries;
    };
    const uint32_t top = bridgeAt("MR00:01");
    const uint32_t leaf = bridgeAt("MR00:01,00,00");
    const Case kCases[] = {
        {"children",
         [&](uint32_t* b, uint32_t* n) { return QvPciBrd_GetBridgeChildren(session(), top, b, n); },
         1},
        {"no children",
         [&](uint32_t* b, uint32_t* n) {
             return QvPciBrd_GetBridgeChildren(session(), leaf, b, n);
         },
         0},
        {"bus 0",
         [&](uint32_t* b, uint32_t* n) { return QvPciBrd_GetBusChildren(session(), 0, b, n); }, 3},
        {"ids",
         [&](uint32_t* b, uint32_t* n) {
             return QvPciBrd_FindBridgesByPciIds(session(), 20822, 513, 20822, 2, b, n);
         },
         1},
        {"unknown ids",
         [&](uint32_t* b, uint32_t* n) {
             return QvPciBrd_FindBridgesByPciIds(session(), 1, 2, 3, 4, b, n);
         },
         0},
    };
    for (const Case& c : kCases) {
        uint32_t count = 0;
        ASSERT_EQ(c.fetch(nullptr, &count), c.entries == 0 ? 0 : kPciBrdErrBufferTooSmall)
            << c.what;
        ASSERT_EQ(count, c.entries) << c.what;
        if (c.entries == 0) continue;
        std::vector<uint32_t> bridges(c.entries, 0);
        count = c.entries - 1;
        EXPECT_EQ(c.fetch(bridges.data(), &count), kPciBrdErrBufferTooSmall) << c.what;
        EXPECT_EQ(count, c.entries) << c.what;
        ASSERT_EQ(c.fetch(bridges.data(), &count), 0) << c.what;
        for (const uint32_t bridge : bridges)
            EXPECT_NE(bridge, 0u) << c.what;
        EXPECT_EQ(c.fetch(bridges.data(), nullptr), kPciBrdErrInvalidParam) << c.what;
    }
    expectContractBreaches({"count is null", "count is null", "count is null"});

    uint32_t count = 0;
    EXPECT_EQ(QvPciBrd_GetRootBuses(session(), nullptr, &count), kPciBrdErrBufferTooSmall);
    ASSERT_EQ(count, 1u);
    uint8_t root = 0xFF;
    ASSERT_EQ(QvPciBrd_GetRootBuses(session(), &root, &count), 0);
    EXPECT_EQ(root, 0);
}

TEST_F(BridgeLibraryTest, SlotPathTextFollowsTheSizeQueryProtocol)
{
    const uint32_t bridge = bridgeAt("mr00:1c,00");
    EXPECT_EQ(slotPathOf(bridge), "MR00:1C,00");
    char text[11];
    uint32_t size = 10;
    EXPECT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text, &size), kPciBrdErrBufferTooSmall);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text, nullptr), kPciBrdErrInvalidParam);
    expectContractBreaches({"size is null"});
}

TEST_F(BridgeLibraryTest, SlotPathTextMisbehaviour)
{
    const uint32_t bridge = bridgeAt("MR00:1C,00");
    char text[16];
    uint32_t size = 0;

    ASSERT_EQ(qvkylsim_injectFault("QvPciBrd_GetBridgeSlotPath", QVKYLSIM_FAULT_TEXT_WITHOUT_NUL, 0,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    std::memset(text, 'x', sizeof text);
    // Two bytes more than the 10 characters. The fault fills both, so the 12 bytes hold no NUL,
    // and text[12] must keep its 'x' because nothing past the given size may be written.
    size = 12;
    ASSERT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text, &size), 0);
    EXPECT_EQ(std::memchr(text, '\0', 12), nullptr);
    EXPECT_EQ(text[12], 'x');

    ASSERT_EQ(qvkylsim_injectFault("QvPciBrd_GetBridgeSlotPath", QVKYLSIM_FAULT_SIZE_GROWS, 3,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // Enough for the real text, but the fault adds 3 characters: 13 and the NUL make 14.
    size = 11;
    EXPECT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text, &size), kPciBrdErrBufferTooSmall);
    EXPECT_EQ(size, 14u);

    ASSERT_EQ(qvkylsim_injectFault("QvPciBrd_GetBridgeSlotPath",
                                   QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER, 5, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // The text arrives whole, but the reported size is the capacity plus the fault's amount: 11 +
    // 5 = 16.
    size = 11;
    ASSERT_EQ(QvPciBrd_GetBridgeSlotPath(session(), bridge, text, &size), 0);
    EXPECT_STREQ(text, "MR00:1C,00");
    EXPECT_EQ(size, 16u);

    // Each fault was armed for one call, so both the size query and the fetch must behave normally
    // again.
    EXPECT_EQ(slotPathOf(bridge), "MR00:1C,00");
}

TEST_F(BridgeLibraryTest, ListMisbehaviour)
{
    ASSERT_EQ(qvkylsim_injectFault("QvPciBrd_GetBusChildren", QVKYLSIM_FAULT_SIZE_GROWS, 1,
                                   QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    std::vector<uint32_t> bridges(3, 0);
    // The exact number of bridges on bus 0. The fault makes the list one longer, so a buffer that
    // was large enough fails and 4 is reported.
    uint32_t count = 3;
    EXPECT_EQ(QvPciBrd_GetBusChildren(session(), 0, bridges.data(), &count),
              kPciBrdErrBufferTooSmall);
    EXPECT_EQ(count, 4u);

    ASSERT_EQ(qvkylsim_injectFault("QvPciBrd_GetBusChildren", QVKYLSIM_FAULT_COUNT_EXCEEDS_BUFFER,
                                   7, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    // The fourth element is a guard behind the 3 entries the call is told about. It must survive
    // although the reported count is 3 + 7 = 10.
    bridges.assign(4, 0xEEEEEEEE);
    count = 3;
    ASSERT_EQ(QvPciBrd_GetBusChildren(session(), 0, bridges.data(), &count), 0);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(bridges[3], 0xEEEEEEEE);
}

TEST_F(BridgeLibraryTest, AttributesAndOpens)
{
    const uint32_t bridge = bridgeAt("MR00:02");
    uint32_t value = 5;
    EXPECT_EQ(QvPciBrd_GetAttributeU32(session(), bridge, 0x42, &value), kPciBrdErrNotFound);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(QvPciBrd_SetAttributeU32(session(), bridge, 0x42, 0xC0FFEE), 0);
    EXPECT_EQ(QvPciBrd_GetAttributeU32(session(), bridge, 0x42, &value), 0);
    EXPECT_EQ(value, 0xC0FFEEu);

    EXPECT_EQ(QvPciBrd_CloseBridge(session(), bridge), kPciBrdErrBridgeNotOpen);
    EXPECT_EQ(QvPciBrd_OpenBridge(session(), bridge), 0);
    EXPECT_EQ(QvPciBrd_OpenBridge(session(), bridge), 0);
    EXPECT_EQ(openCounts().bridgeOpens, 2u);
    EXPECT_EQ(QvPciBrd_CloseBridge(session(), bridge), 0);
    EXPECT_EQ(QvPciBrd_CloseBridge(session(), bridge), 0);
    EXPECT_EQ(QvPciBrd_CloseBridge(session(), bridge), kPciBrdErrBridgeNotOpen);
    EXPECT_EQ(QvPciBrd_EepromUpdate(session(), bridge, 1, 2, 3, 4, 5, nullptr), 0);
    EXPECT_EQ(QvPciBrd_EepromUpdate(session(), kInvalidBridgeHandle, 1, 2, 3, 4, 5, nullptr),
              kPciBrdErrInvalidBridge);
    expectContractBreaches({"CloseBridge(0x", "CloseBridge(0x"});
}

} // namespace
} // namespace qvsim::test
