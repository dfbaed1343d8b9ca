// The built-in topology shows each kind of device with what the expert reads from it.
#include "known_attributes.h"
#include "sim_test_support.h"

namespace qvsim::test {
namespace {

using DefaultTopologyTest = SimTest;

// Handles are compared by position, so this pins the order of the topology's "devices" array as
// well as the kinds and names.
TEST_F(DefaultTopologyTest, ListsOneDeviceOfEachKindInOrder)
{
    LinkSession session;
    const std::vector<uint32_t> handles = deviceHandles(*session);
    // A wrong count ends the test here, because the loop below indexes the four entries of
    // kDevices by handle position.
    ASSERT_EQ(handles.size(), 4u);
    struct Expected {
        int32_t kind;
        const char* name;
    };
    const Expected kDevices[] = {
        {10, "KX16-0"}, {11, "HostCard-1"}, {12, "Switchbox-0"}, {1, "SystemController-0"}};
    for (std::size_t i = 0; i < handles.size(); ++i) {
        EXPECT_EQ(deviceNumber(*session, handles[i], kLinkAttrKind), kDevices[i].kind) << i;
        EXPECT_EQ(deviceText(*session, handles[i], kLinkAttrName), kDevices[i].name) << i;
    }
}

TEST_F(DefaultTopologyTest, OnlyTheKx16HostCardIsServedByTheCabledPcieDriver)
{
    LinkSession link;
    CabledSession cabled;
    // Takes the address from the link manager, as a caller would, before handing it to the
    // cabled-PCIe driver: 3, 11, 2 for KX16-0 and 5, 13, 3 for HostCard-1.
    const auto locationOf = [&](const char* name) {
        const uint32_t device = deviceNamed(name);
        return std::array<int32_t, 3>{deviceNumber(*link, device, kLinkAttrPciBus),
                                      deviceNumber(*link, device, kLinkAttrPciDevice),
                                      deviceNumber(*link, device, kLinkAttrPciFunction)};
    };
    const auto kx16 = locationOf("KX16-0");
    uint16_t id = 0;
    ASSERT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, kx16[0], kx16[1], kx16[2], &id), 0);
    EXPECT_EQ(id, kKx16CardId);
    const auto plain = locationOf("HostCard-1");
    // Starts from a recognisable value, so that the check after the refused open shows the
    // identifier was not written.
    uint16_t untouched = 0x1234;
    EXPECT_EQ(CabledPcie_OpenDeviceByPciLocation(*cabled, plain[0], plain[1], plain[2], &untouched),
              qvcpcie_api::kCabledPcieErrNoDevice);
    EXPECT_EQ(untouched, 0x1234);

    // The card's three texts, its firmware version among them.
    for (const uint32_t attribute : {0x10000200u, 0x10000300u, kCardAttrFirmwareVersion}) {
        // Asks twice: a null buffer with size 0 is refused but sets the size needed, then the
        // second call fills a buffer of that size. The size includes the terminating NUL, which
        // the resize drops: the 10 characters of "26.3.0f238" need 11 bytes.
        uint64_t size = 0;
        EXPECT_EQ(CabledPcie_GetAttributeUTF8(*cabled, id, attribute, nullptr, &size),
                  qvcpcie_api::kCabledPcieErrBufferTooSmall);
        std::string text(size, '\0');
        ASSERT_EQ(CabledPcie_GetAttributeUTF8(*cabled, id, attribute, text.data(), &size), 0);
        text.resize(size - 1);
        EXPECT_FALSE(text.empty()) << std::hex << attribute;
        if (attribute == kCardAttrFirmwareVersion) {
            EXPECT_EQ(text, "26.3.0f238");
        }
    }
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, id), 0);
}

// Reads one chassis text by two routes, the switchbox's link-manager attribute and the chassis
// query library, and expects them to agree. The topology lists no chassis text among the
// switchbox's own attributes.
TEST_F(DefaultTopologyTest, SwitchboxReportsItsTextsAndTheTextOfItsChassis)
{
    LinkSession link;
    const uint32_t switchbox = deviceNamed("Switchbox-0");
    EXPECT_FALSE(deviceText(*link, switchbox, 0x2006500).empty());
    EXPECT_FALSE(deviceText(*link, switchbox, 0x2006600).empty());
    const std::string chassisText = deviceText(*link, switchbox, kLinkAttrChassisText);

    TestStatus status;
    const uintptr_t session = qvqpxi_openPXISession(0, status.record());
    const uintptr_t chassis = qvqpxi_openChassisByNumber(session, 1, status.record());
    const auto* text = reinterpret_cast<const char*>(
        qvqpxi_getStringAttribute(chassis, qvqpxi_api::kQpxiAttrText, status.record()));
    // Ends the test before a text from a failed query is read. The comparison comes before the
    // closes, so the pointer is not used after its chassis and session are gone.
    ASSERT_EQ(status.status.code, 0) << status.text();
    EXPECT_EQ(chassisText, text);
    qvqpxi_close(chassis);
    qvqpxi_close(session);
}

// The controller has no PCI numbers, so its slot path is the way to its bridge. MR00:1C,00 matches
// the bridge entry with bus 28, device 10 and function 7, which is 1C:0A.7 in hexadecimal.
TEST_F(DefaultTopologyTest, SystemControllerSlotPathLeadsToItsBridge)
{
    LinkSession link;
    const std::string path = deviceText(*link, deviceNamed("SystemController-0"), 0x2006700);
    BridgeSession bridges;
    uint32_t bridge = 0;
    ASSERT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, path.c_str(), &bridge), 0) << path;
    uint8_t bus = 0, device = 0, function = 0;
    ASSERT_EQ(QvPciBrd_GetBridgeAddress(*bridges, bridge, &bus, &device, &function), 0);
    EXPECT_EQ(bus, 0x1C);
    EXPECT_EQ(device, 0x0A);
    EXPECT_EQ(function, 0x07);
}

// A caller that swaps bus, device and function, or takes a card's index for its identifier,
// reaches nothing: every host card and bridge has numbers of its own.
TEST_F(DefaultTopologyTest, PciNumbersAndCardIdentifierShowSwappedArguments)
{
    // Bus 0 is allowed, since the topmost bridges sit on it. With three different numbers,
    // exchanging two of them always gives another address.
    const auto expectDistinct = [](const std::string& what, uint32_t bus, uint32_t device,
                                   uint32_t function) {
        EXPECT_NE(device, 0u) << what;
        EXPECT_NE(function, 0u) << what;
        EXPECT_NE(device, function) << what;
        EXPECT_NE(device, bus) << what;
        EXPECT_NE(function, bus) << what;
    };
    LinkSession link;
    for (const uint32_t device : deviceHandles(*link)) {
        const int32_t kind = deviceNumber(*link, device, kLinkAttrKind);
        // Passes over the system controller, which has no PCI numbers to compare, and the
        // switchbox.
        if (kind != 10 && kind != 11) continue;
        expectDistinct(deviceText(*link, device, kLinkAttrName),
                       deviceNumber(*link, device, kLinkAttrPciBus),
                       deviceNumber(*link, device, kLinkAttrPciDevice),
                       deviceNumber(*link, device, kLinkAttrPciFunction));
    }

    // Every bridge, from the root buses down.
    BridgeSession bridges;
    // Runs a list function twice, first for the count and then for the entries. The first status
    // is ignored and only the second must be 0, also for a bridge without children, where the
    // count is 0.
    const auto listed = [&](auto list) {
        uint32_t count = 0;
        list(nullptr, &count);
        std::vector<uint32_t> found(count);
        EXPECT_EQ(list(found.data(), &count), 0);
        return found;
    };
    uint8_t roots[8] = {};
    // Entries are one byte each, so sizeof is also the capacity in entries; the call replaces it
    // with the number of buses found.
    uint32_t rootCount = sizeof roots;
    ASSERT_EQ(QvPciBrd_GetRootBuses(*bridges, roots, &rootCount), 0);
    std::vector<uint32_t> pending;
    for (uint32_t r = 0; r < rootCount; ++r)
        for (const uint32_t bridge : listed([&](uint32_t*out, uint32_t*count) {
                 return QvPciBrd_GetBusChildren(*bridges, roots[r], out, count);
             }))
            pending.push_back(bridge);
    std::size_t seen = 0;
    // Walks depth first, with pending as the stack. Bus 0 supplies MR00:01, MR00:02 and MR00:1C,
    // and their descendants MR00:01,00, MR00:01,00,00 and MR00:1C,00 bring the total to six.
    while (!pending.empty()) {
        const uint32_t bridge = pending.back();
        pending.pop_back();
        ++seen;
        uint8_t bus = 0, device = 0, function = 0;
        ASSERT_EQ(QvPciBrd_GetBridgeAddress(*bridges, bridge, &bus, &device, &function), 0);
        expectDistinct("bridge " + std::to_string(bridge), bus, device, function);
        for (const uint32_t child : listed([&](uint32_t*out, uint32_t*count) {
                 return QvPciBrd_GetBridgeChildren(*bridges, bridge, out, count);
             }))
            pending.push_back(child);
    }
    // Without this count, a walk that found no bridges would pass.
    EXPECT_EQ(seen, 6u);
}

TEST_F(DefaultTopologyTest, UnavailableAttributesReadAsTheirSentinels)
{
    LinkSession link;
    // The system controller has no host text and no PCI address of its own.
    const uint32_t controller = deviceNamed("SystemController-0");
    // Left unset on purpose of the check below: the "_" can only come from the failing call, just
    // as value starts at 0 and must become -1.
    char text[qvkylmgr_api::kKylTextBufferSize];
    EXPECT_EQ(kylManager_getDeviceAttributeUTF8(*link, controller, 0x2006C00, text),
              qvkylmgr_api::kKylManErrAttributeUnavailable);
    EXPECT_STREQ(text, "_");
    int32_t value = 0;
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*link, controller, kLinkAttrPciBus, &value),
              qvkylmgr_api::kKylManErrAttributeUnavailable);
    EXPECT_EQ(value, -1);
}

} // namespace
} // namespace qvsim::test
