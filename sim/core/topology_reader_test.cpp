// Topologies that cannot be read are refused with the line and column of what is wrong; the
// system then holds no hardware. Readable ones are taken in with every form of value they allow.
#include "known_attributes.h"
#include "sim_test_support.h"

namespace qvsim::test {
namespace {

using TopologyReaderTest = SimTest;

// Syntax errors carry the place where parsing stopped, while a wrong value carries its own first
// byte and a missing member the brace that opens its object.
TEST_F(TopologyReaderTest, RefusalsNameLineColumnAndReason)
{
    // Position is line:column, both counted from 1. Reason is only a fragment of the message, so a
    // case need not repeat the limits after "must lie between".
    struct Case {
        const char* text;
        const char* position;
        const char* reason;
    };
    const Case kCases[] = {
        {"{\n  \"devices\": [\n    {\"kind\": 10,}\n  ]\n}", "3:17", "syntax error"},
        {"", "1:1", "syntax error"},
        {"{\"chassis\": [{\"number\": 1e999}]}", "1:29", "number overflow parsing '1e999'"},
        {"{\n  \"device\": []\n}", "2:13", "unknown member \"device\""},
        {"[]", "1:1", "the topology must be a JSON object"},
        {"{\"devices\": [{\"kind\": \"ten\"}]}", "1:23", "\"kind\" must be an integer"},
        {"{\"devices\": [{\"kind\": 4294967296}]}", "1:23", "\"kind\" must lie between"},
        {"{\"devices\": [{\"kind\": 18446744073709551615}]}", "1:23", "\"kind\" must lie between"},
        {"{\"chassis\": [{\"number\": 1.5}]}", "1:25", "\"number\" must be an integer"},
        {"{\"bridges\": [{\"slotPath\": \"MR0:1C\", \"bus\": 0, \"device\": 0, \"function\": 0}]}",
         "1:27", "is no slot path"},
        {"{\"bridges\": [{\"slotPath\": \"MR00:01\", \"device\": 0, \"function\": 0}]}", "1:14",
         "\"bus\" is missing"},
        {"{\"devices\": [{\"slot\": 3}]}", "1:23", "a \"slot\" needs a \"chassis\""},
        {"{\"chassis\": [{\"number\": 1}],\n \"devices\": [{\"chassis\": 2}]}", "2:26",
         "there is no chassis 2"},
        {"{\"chassis\": [{\"number\": 1}, {\"number\": 1}]}", "1:40", "chassis 1 is given twice"},
        {"{\"devices\": [{\"attributes\": {\"name\": 1}}]}", "1:38", "is no attribute id"},
        {"{\"cabledPcieCards\": [{\"bus\": 1, \"device\": 0, \"function\": 0, \"firmware\": "
         "{\"loadFailureStatus\": 3}}]}",
         "1:95", "\"loadFailureStatus\" must lie between"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(qvkylsim_loadTopologyText(c.text), QVKYLSIM_E_TOPOLOGY_REFUSED) << c.text;
        const std::string error = topologyError();
        // Searching backwards from offset 0 can match only at the start, so this is a prefix test.
        // The colon and space after the position keep an expected 1:1 from accepting 1:14.
        EXPECT_EQ(error.rfind(std::string("topology text:") + c.position + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(TopologyReaderTest, RefusalsCatchWhatWouldBeAmbiguous)
{
    // Different spellings of one key count as duplicates: "0x10" and "16" are both attribute 16,
    // and the two slot paths differ only in case. Cards clash by location and, separately, by
    // identifier. The last name is malformed UTF-8, since 0xC3 needs a continuation byte after it
    // and 0x28 is not one.
    const char* const kTexts[] = {
        "{\"devices\": [{\"kind\": 1, \"attributes\": {\"0x1006700\": 2}}]}",
        "{\"devices\": [{\"attributes\": {\"0x10\": 1, \"16\": 2}}]}",
        "{\"bridges\": [{\"slotPath\": \"MR00:01\", \"bus\": 0, \"device\": 1, \"function\": 0},"
        " {\"slotPath\": \"mr00:01\", \"bus\": 0, \"device\": 2, \"function\": 0}]}",
        "{\"cabledPcieCards\": [{\"bus\": 1, \"device\": 0, \"function\": 0}, {\"bus\": 1, "
        "\"device\": 0, \"function\": 0}]}",
        "{\"cabledPcieCards\": [{\"id\": 4, \"bus\": 1, \"device\": 0, \"function\": 0}, {\"id\": "
        "4, \"bus\": 2, \"device\": 0, \"function\": 0}]}",
        "{\"devices\": [{\"name\": \"\xC3\x28\"}]}",
    };
    for (const char* text : kTexts)
        EXPECT_EQ(qvkylsim_loadTopologyText(text), QVKYLSIM_E_TOPOLOGY_REFUSED) << text;
}

TEST_F(TopologyReaderTest, RefusedTopologyLeavesNoHardwareUntilAGoodOneComes)
{
    ASSERT_EQ(qvkylsim_loadTopologyText("{\"chassis\": 1}"), QVKYLSIM_E_TOPOLOGY_REFUSED);
    // Opened while the system is empty and used again after the good load, which shows that a
    // session sees new devices without being reopened.
    LinkSession link;
    EXPECT_TRUE(deviceHandles(*link).empty());
    BridgeSession bridges;
    uint32_t bridge = 0;
    EXPECT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,00", &bridge),
              qvpcibrd_api::kPciBrdErrNotFound);
    CabledSession cabled;
    uint32_t count = 0;
    // A null list makes this a size query, which has to succeed with a count of 0 when there are
    // no cards.
    EXPECT_EQ(CabledPcie_GetDevices(*cabled, nullptr, &count), 0);
    EXPECT_EQ(count, 0u);

    ASSERT_EQ(qvkylsim_loadTopologyText("{\"devices\": [{\"kind\": 12, \"name\": \"S\"}]}"),
              QVKYLSIM_OK);
    EXPECT_EQ(topologyError(), "");
    EXPECT_EQ(deviceHandles(*link).size(), 1u);
}

TEST_F(TopologyReaderTest, RefusalIsPrintedOnce)
{
    ::testing::internal::CaptureStderr();
    qvkylsim_loadTopologyText("{\"devices\": {}}");
    // Ends the capture before the first ASSERT, which returns from the test on failure and would
    // otherwise leave standard error redirected.
    const std::string printed = ::testing::internal::GetCapturedStderr();
    const std::string reason = topologyError();
    ASSERT_FALSE(reason.empty());
    const std::size_t first = printed.find(reason);
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(reason, first + 1), std::string::npos) << printed;
}

TEST_F(TopologyReaderTest, ValuesInEveryAllowedForm)
{
    // Attribute ids are strings, hexadecimal with 0x or 0X or else decimal. The numbers include
    // both the highest unsigned and the lowest signed 32-bit value.
    const char* const kText = R"({
      "comment": "free text",
      "chassis": [{"number": 4, "text": "C4", "slots": 2}],
      "devices": [{
        "comment": "a device",
        "kind": -7,
        "attributes": {"0x2006C00": "hex id", "16": 5, "0X11": 4294967295, "18": -2147483648},
        "chassis": 4,
        "slot": 2
      }]
    })";
    ASSERT_EQ(qvkylsim_loadTopologyText(kText), QVKYLSIM_OK) << topologyError();
    LinkSession link;
    const std::vector<uint32_t> handles = deviceHandles(*link);
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(deviceNumber(*link, handles[0], kLinkAttrKind), -7);
    EXPECT_EQ(deviceText(*link, handles[0], 0x2006C00), "hex id");
    EXPECT_EQ(deviceNumber(*link, handles[0], 16), 5);
    // "0X11" is id 17. Its value 4294967295 has all 32 bits set, which the signed getter returns
    // as -1.
    EXPECT_EQ(deviceNumber(*link, handles[0], 17), -1);
    EXPECT_EQ(deviceNumber(*link, handles[0], 18), INT32_MIN);
    // Sitting in chassis 4, it reports that chassis's text; the device has no name.
    EXPECT_EQ(deviceText(*link, handles[0], kLinkAttrChassisText), "C4");
    // The getter takes no size, so the buffer must have the full length the library may fill.
    char name[qvkylmgr_api::kKylTextBufferSize];
    EXPECT_EQ(kylManager_getDeviceAttributeUTF8(*link, handles[0], kLinkAttrName, name),
              qvkylmgr_api::kKylManErrAttributeUnavailable);
}

TEST_F(TopologyReaderTest, ReloadKeepsTheHandlesOfWhatStays)
{
    LinkSession link;
    const uint32_t card = deviceNamed("KX16-0");
    BridgeSession bridges;
    uint32_t bridge = 0;
    ASSERT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,00", &bridge), 0);

    // A new device is listed ahead of KX16-0, whose handle has to follow its name; the bridge's
    // handle follows its slot path.
    ASSERT_EQ(qvkylsim_loadTopologyText(R"({
      "devices": [{"kind": 11, "name": "New"}, {"kind": 10, "name": "KX16-0"}],
      "bridges": [{"slotPath": "MR00:1C,00", "bus": 1, "device": 2, "function": 3}]
    })"),
              QVKYLSIM_OK);
    EXPECT_EQ(deviceNamed("KX16-0"), card);
    EXPECT_NE(deviceNamed("New"), card);
    uint32_t again = 0;
    ASSERT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,00", &again), 0);
    EXPECT_EQ(again, bridge);
    // Sessions outlive a reload.
    EXPECT_EQ(deviceHandles(*link).size(), 2u);

    // A refused topology in between, as when a file is saved half-written, loses nothing.
    EXPECT_EQ(qvkylsim_loadTopologyText("{\"devices\": ["), QVKYLSIM_E_TOPOLOGY_REFUSED);
    // Brings back the default topology but, unlike qvkylsim_reset, does not forget sessions and
    // handles, so the bridge session opened at the start still works.
    ASSERT_EQ(qvkylsim_resetTopology(), QVKYLSIM_OK);
    EXPECT_EQ(deviceNamed("KX16-0"), card);
    ASSERT_EQ(QvPciBrd_FindBridgeBySlotPath(*bridges, "MR00:1C,00", &again), 0);
    EXPECT_EQ(again, bridge);
}

TEST_F(TopologyReaderTest, CardFirmwareBehaviourComesFromTheTopology)
{
    // A failure status of 0 means success and a negative one is answered after the delay, so this
    // card stages images but fails to apply them.
    ASSERT_EQ(qvkylsim_loadTopologyText(R"({"cabledPcieCards": [{
      "id": 7, "bus": 2, "device": 4, "function": 6,
      "firmware": {"loadDelayMs": 1, "loadFailureStatus": 0,
                   "applyDelayMs": 1, "applyFailureStatus": -388876}}]})"),
              QVKYLSIM_OK);
    CabledSession cabled;
    ASSERT_EQ(CabledPcie_OpenDeviceByDeviceIdentifier(*cabled, 7), 0);
    const uint8_t image[] = {1};
    EXPECT_EQ(CabledPcie_LoadFirmwareImage(*cabled, 7, 0, 1, image, 1), 0);
    EXPECT_EQ(CabledPcie_ApplyFirmware(*cabled, 0, 7), -388876);
    EXPECT_EQ(CabledPcie_CloseDevice(*cabled, 7), 0);

    // 1 is refused because a failure status has to be negative or 0.
    EXPECT_EQ(qvkylsim_loadTopologyText(R"({"cabledPcieCards": [{"bus": 2, "device": 4,
      "function": 6, "firmware": {"applyFailureStatus": 1}}]})"),
              QVKYLSIM_E_TOPOLOGY_REFUSED);
}

// Devices and cards added through the control interface, or renamed there, keep their handles and
// identifiers when a topology that names them is loaded, a refused one in between or not.
TEST_F(TopologyReaderTest, ReloadKeepsTheHandlesOfWhatTheControlInterfaceAdded)
{
    uint32_t added = 0;
    ASSERT_EQ(qvkylsim_addDevice(12, "Added", &added), QVKYLSIM_OK);
    const uint32_t renamed = deviceNamed("HostCard-1");
    ASSERT_EQ(qvkylsim_setDeviceAttributeText(renamed, kLinkAttrName, "Renamed"), QVKYLSIM_OK);
    // The second card added: the reloaded card would otherwise get the lowest free identifier.
    uint16_t card = 0;
    ASSERT_EQ(qvkylsim_addCabledPcieCard(0x30, 0x04, 0x06, &card), QVKYLSIM_OK);
    // Overwrites the first card's identifier, so card now belongs to the one on bus 0x31, which is
    // the one loaded again below.
    ASSERT_EQ(qvkylsim_addCabledPcieCard(0x31, 0x04, 0x06, &card), QVKYLSIM_OK);
    ASSERT_NE(card, 1u);

    // Bus 49 is 0x31, as JSON has no hexadecimal numbers. The card is given without an identifier,
    // so only its location can tie it to the earlier one.
    const char* const kNamingThem = R"({
      "devices": [{"kind": 11, "name": "Renamed"}, {"kind": 12, "name": "Added"}],
      "cabledPcieCards": [{"bus": 49, "device": 4, "function": 6}]
    })";
    // The first text is readable but holds no hardware, the second is refused, so their answers
    // differ and are not checked. The second round starts from what the first one loaded, so the
    // handles have to survive being dropped more than once.
    for (const char* between : {"{}", "{\"devices\": ["}) {
        SCOPED_TRACE(between);
        qvkylsim_loadTopologyText(between);
        ASSERT_EQ(qvkylsim_loadTopologyText(kNamingThem), QVKYLSIM_OK);
        EXPECT_EQ(deviceNamed("Added"), added);
        EXPECT_EQ(deviceNamed("Renamed"), renamed);
        uint16_t found = 0;
        ASSERT_EQ(qvkylsim_findCabledPcieCard(0x31, 0x04, 0x06, &found), QVKYLSIM_OK);
        EXPECT_EQ(found, card);
    }
}

} // namespace
} // namespace qvsim::test
