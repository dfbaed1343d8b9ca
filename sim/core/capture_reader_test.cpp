// Captures in place of topologies: what the simulated system makes of the calls a site's
// libraries answered, the captures it refuses or reads only as far as they are whole, each with
// the line and what is wrong, and the calls of a replay the capture does not answer.
#include "capture_reader.h"
#include "known_attributes.h"
#include "sim_test_support.h"
#include "topology_reader.h"
#include "topology_writer.h"

#include <string>

namespace qvsim::test {
namespace {

using CaptureReaderTest = SimTest;

const std::string kHeader = R"({"format":"qvkylcap","version":1,"time":"2026-03-02T09:30:00Z"})";
const std::string kSummary = R"({"summary":{"lines":0}})";

// One call line; args and answer are the JSON of the call.
std::string call(int seq, const char* fn, const char* args, const char* answer)
{
    const std::string lib = std::string(fn).rfind("kylManager_", 0) == 0   ? "qvkylmgr"
                            : std::string(fn).rfind("QvPciBrd_", 0) == 0   ? "qvpcibrd"
                            : std::string(fn).rfind("CabledPcie_", 0) == 0 ? "qvcpcie"
                                                                           : "qvqpxi";
    return "{\"seq\":" + std::to_string(seq) + ",\"t\":0.000100,\"thread\":1,\"lib\":\"" + lib +
           "\",\"fn\":\"" + fn + "\",\"args\":" + args + ",\"answer\":" + answer +
           ",\"dur\":0.000002}";
}

// A site of two devices, a card and a bridge, with an unavailable attribute, a chassis text and
// three failures.
std::string siteCalls()
{
    return call(1, "kylManager_initialize", R"({"options":0,"session":{"in":0,"out":77}})", "0") +
           "\n" +
           call(2, "kylManager_getDeviceHandles",
                R"({"session":77,"handles":{"size":2,"out":[500,501]},"count":{"in":2,"out":2}})",
                "0") +
           "\n" +
           call(
               3, "kylManager_getDeviceAttributeUTF8",
               R"({"session":77,"device":500,"attribute":33581312,"text":{"size":256,"out":"KX16-9"}})",
               "0") +
           "\n" +
           call(4, "kylManager_getDeviceAttributeI32",
                R"({"session":77,"device":500,"attribute":17000192,"value":{"in":-1,"out":-1}})",
                "-388804") +
           "\n" +
           call(
               5, "kylManager_getDeviceAttributeUTF8",
               R"({"session":77,"device":501,"attribute":33582336,"text":{"size":256,"out":"Chassis 7: QV"}})",
               "0") +
           "\n" +
           call(6, "kylManager_getDeviceAttributeI32",
                R"({"session":77,"device":501,"attribute":17000448,"value":{"in":-1,"out":-1}})",
                "-388806") +
           "\n" +
           call(7, "kylManager_getDeviceAttributeI32",
                R"({"session":77,"device":501,"attribute":17000448,"value":{"in":-1,"out":5}})",
                "0") +
           "\n" +
           call(8, "CabledPcie_OpenDeviceByPciLocation",
                R"({"session":9,"bus":3,"device":11,"function":2,"id":{"in":0,"out":42}})", "0") +
           "\n" +
           call(
               9, "CabledPcie_GetAttributeUTF8",
               R"({"session":9,"id":42,"attribute":268436480,"buffer":{"size":11,"out":"26.3.0f238"},"size":{"in":11,"out":11}})",
               "0") +
           "\n" +
           call(10, "QvPciBrd_FindBridgeBySlotPath",
                R"({"session":4,"slotPath":"MR00:1C,00","bridge":{"in":0,"out":1107427329}})",
                "0") +
           "\n" +
           call(
               11, "QvPciBrd_GetBridgeAddress",
               R"({"session":4,"bridge":1107427329,"bus":{"in":0,"out":28},"device":{"in":0,"out":10},"function":{"in":0,"out":7}})",
               "0") +
           "\n" +
           call(
               12, "qvqpxi_openPXISession",
               R"({"options":0,"status":{"in":{"code":0,"text":null},"out":{"code":-375006,"text":"{}"}}})",
               "0") +
           "\n";
}

const CaptureReading& readingOf(const std::variant<CaptureReading, CaptureRefusal>& outcome)
{
    EXPECT_TRUE(std::holds_alternative<CaptureReading>(outcome));
    static const CaptureReading kNone;
    return std::holds_alternative<CaptureReading>(outcome) ? std::get<CaptureReading>(outcome)
                                                           : kNone;
}

TEST_F(CaptureReaderTest, TheSiteIsTheSystemItsFirstAnswersShow)
{
    const auto outcome = readCapture(kHeader + "\n" + siteCalls() + kSummary + "\n");
    const CaptureReading& reading = readingOf(outcome);
    EXPECT_EQ(reading.cutShort, "");
    const Topology& site = reading.topology;
    ASSERT_EQ(site.devices.size(), 2u);
    EXPECT_EQ(site.devices[0].givenHandle, 500u);
    EXPECT_EQ(*site.devices[0].name(), "KX16-9");
    EXPECT_EQ(site.devices[0].unavailable, std::set<uint32_t>{17000192});
    // The chassis text becomes a chassis that holds the device.
    ASSERT_EQ(site.chassis.size(), 1u);
    EXPECT_EQ(site.chassis[0].text, "Chassis 7: QV");
    EXPECT_EQ(site.devices[1].chassis, site.chassis[0].number);
    EXPECT_EQ(site.devices[1].attributes.count(kLinkAttrChassisText), 0u);
    ASSERT_EQ(site.cards.size(), 1u);
    EXPECT_EQ(site.cards[0].id, 42);
    EXPECT_EQ(site.cards[0].texts.at(kCardAttrFirmwareVersion), "26.3.0f238");
    ASSERT_EQ(site.bridges.size(), 1u);
    EXPECT_EQ(site.bridges[0].path.text(), "MR00:1C,00");
    EXPECT_EQ(site.bridges[0].bus, 28);
    // A read that failed once and then answered fails once; a session that could not be opened
    // fails always. Sessions are not matched: they differ from run to run.
    ASSERT_EQ(site.failures.size(), 2u);
    const TopologyFailure& read =
        site.failures[0].function == DriverFunction::kylManager_getDeviceAttributeI32
            ? site.failures[0]
            : site.failures[1];
    const TopologyFailure& session =
        &read == &site.failures[0] ? site.failures[1] : site.failures[0];
    EXPECT_EQ(read.status, -388806);
    EXPECT_FALSE(read.always);
    EXPECT_EQ(read.skip, 0u);
    EXPECT_EQ(read.match.mask, 0b110u);
    EXPECT_EQ(read.match.value[1], 501u);
    EXPECT_EQ(session.function, DriverFunction::qvqpxi_openPXISession);
    EXPECT_TRUE(session.always);
    EXPECT_EQ(session.status, -375006);
}

TEST_F(CaptureReaderTest, ItsTopologyFileReadsBackToTheSameSystem)
{
    const auto outcome = readCapture(kHeader + "\n" + siteCalls() + kSummary + "\n");
    const CaptureReading& reading = readingOf(outcome);
    const std::string written = writeTopology(reading.topology, "a site");
    auto again = readTopology(written);
    ASSERT_TRUE(std::holds_alternative<Topology>(again))
        << std::get<TopologyRefusal>(again).reason << "\n"
        << written;
    EXPECT_EQ(writeTopology(std::get<Topology>(again), "a site"), written);
}

TEST_F(CaptureReaderTest, BadCapturesAreRefusedOrReadAsFarAsTheyAreWhole)
{
    const std::string good = call(1, "kylManager_finalize", R"({"session":5})", "0") + "\n";
    struct Case {
        const char* what;
        std::string text;
        std::size_t refusedAt; // 0: read as far as it is whole
        const char* reason;
    };
    const Case kCases[] = {
        {"no header", "{\"seq\":1}\n", 1, "the header does not name the format"},
        {"a header that is not JSON", "qvkylcap 1\n", 1, "the header is not JSON"},
        {"an unknown version",
         R"({"format":"qvkylcap","version":2})"
         "\n",
         1, "format version 2 is not known (this build reads version 1)"},
        {"cut short", kHeader + "\n" + good + "{\"seq\":2,\"t\":0.1", 0,
         "3: the line is cut short"},
        {"no summary", kHeader + "\n" + good, 0, "3: the capture ends without its summary"},
        {"zeros after the last line", kHeader + "\n" + good + std::string(40, '\0'), 0,
         "3: the capture ends without its summary"},
        {"a line that is not JSON", kHeader + "\n" + good + "garbage\n" + kSummary + "\n", 0,
         "3: not JSON"},
        {"an unknown function",
         kHeader + "\n" + call(1, "kylManager_reboot", "{}", "0") + "\n" + kSummary + "\n", 0,
         "2: \"kylManager_reboot\" is no function of the driver libraries"},
        {"a gap in the sequence",
         kHeader + "\n" + good + call(3, "kylManager_finalize", R"({"session":5})", "0") + "\n", 0,
         "3: sequence number 3 where 2 comes next"},
        {"a buffer whose size does not match its data",
         kHeader + "\n" +
             call(1, "kylManager_getDeviceHandles",
                  R"({"session":5,"handles":{"size":1,"out":[1,2]},"count":{"in":1,"out":2}})",
                  "0") +
             "\n",
         0, "2: kylManager_getDeviceHandles argument \"handles\": 2 entries do not fit its size 1"},
        {"bytes that do not match their count",
         kHeader + "\n" +
             call(
                 1, "CabledPcie_LoadFirmwareImage",
                 R"({"session":5,"id":1,"target":0,"version":1,"image":{"size":3,"hex":"00ff"},"byteCount":3})",
                 "0") +
             "\n",
         0, "its bytes do not match its size 3"},
        {"a text longer than its buffer",
         kHeader + "\n" +
             call(
                 1, "CabledPcie_GetAttributeUTF8",
                 R"({"session":5,"id":1,"attribute":2,"buffer":{"size":3,"out":"long"},"size":{"in":3,"out":5}})",
                 "0") +
             "\n",
         0, "does not match its size 3"},
        {"a library the function is not of",
         kHeader + "\n" +
             std::string(
                 R"({"seq":1,"t":0,"thread":1,"lib":"qvqpxi","fn":"kylManager_finalize","args":{"session":5},"answer":0,"dur":0})") +
             "\n",
         0, "2: kylManager_finalize is not a function of \"qvqpxi\""},
        {"a missing argument", kHeader + "\n" + call(1, "kylManager_finalize", "{}", "0") + "\n", 0,
         "2: kylManager_finalize takes 1 arguments"},
        {"a line after the summary", kHeader + "\n" + kSummary + "\n" + good, 0,
         "3: a line follows the summary"},
        {"a call with a member of the note that recording stopped",
         kHeader + "\n" +
             R"({"seq":1,"stopped":71,"t":0,"thread":1,"lib":"qvkylmgr","fn":"kylManager_finalize","args":{"session":5},"answer":0,"dur":0})" +
             "\n",
         0, "2: the call has an unknown member \"stopped\""},
        {"a note whose reason is no text", kHeader + "\n" + R"({"stopped":71})" + "\n", 0,
         "2: \"stopped\" is not a text"},
    };
    for (const Case& c : kCases) {
        const auto outcome = readCapture(c.text);
        if (c.refusedAt != 0) {
            ASSERT_TRUE(std::holds_alternative<CaptureRefusal>(outcome)) << c.what;
            EXPECT_EQ(std::get<CaptureRefusal>(outcome).line, c.refusedAt) << c.what;
            EXPECT_NE(std::get<CaptureRefusal>(outcome).reason.find(c.reason), std::string::npos)
                << c.what << ": " << std::get<CaptureRefusal>(outcome).reason;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<CaptureReading>(outcome)) << c.what;
        EXPECT_NE(std::get<CaptureReading>(outcome).cutShort.find(c.reason), std::string::npos)
            << c.what << ": " << std::get<CaptureReading>(outcome).cutShort;
    }
}

TEST_F(CaptureReaderTest, AReplayNamesAndCountsTheCallsItsCaptureDoesNotAnswer)
{
    const std::string capture = kHeader + "\n" + siteCalls() + kSummary + "\n";
    ASSERT_EQ(qvkylsim_loadTopologyText(capture.c_str()), QVKYLSIM_OK);
    qvkylsim_resetCallCounts();
    LinkSession session;
    EXPECT_EQ(deviceText(*session, 500, 0x2006900), "KX16-9");
    // An attribute the site never read, and a session this run issued (not compared).
    int32_t value = 0;
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, 500, 0x1006800, &value),
              qvkylmgr_api::kKylManErrAttributeUnavailable);
    uint64_t unanswered = 0;
    ASSERT_EQ(qvkylsim_getUnansweredCallCount(&unanswered), QVKYLSIM_OK);
    EXPECT_EQ(unanswered, 1u);
    // The failure replays on the same device and attribute, once.
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, 501, 17000448, &value),
              qvkylmgr_api::kKylManErrInternal);
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, 501, 17000448, &value), 0);
    EXPECT_EQ(value, 5);
    // A topology holds no capture: nothing is unanswered.
    ASSERT_EQ(qvkylsim_resetTopology(), QVKYLSIM_OK);
    ASSERT_EQ(qvkylsim_getUnansweredCallCount(&unanswered), QVKYLSIM_OK);
    EXPECT_EQ(unanswered, 0u);
}

TEST_F(CaptureReaderTest, ATopologysHandlesAndFailuresAreTakenAsGiven)
{
    ASSERT_EQ(qvkylsim_loadTopologyText(R"({
      "devices": [{"kind": 11, "name": "A", "handle": 4000, "unavailable": [33582336]},
                  {"kind": 11, "name": "B"}],
      "failures": [{"function": "kylManager_getDeviceAttributeI32",
                    "arguments": {"device": 4000, "attribute": 17000448}, "status": -388806}]
    })"),
              QVKYLSIM_OK);
    LinkSession session;
    const std::vector<uint32_t> handles = deviceHandles(*session);
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(handles[0], 4000u);
    EXPECT_NE(handles[1], 4000u);
    int32_t value = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, 4000, 17000448, &value),
                  qvkylmgr_api::kKylManErrInternal);
    EXPECT_EQ(kylManager_getDeviceAttributeI32(*session, handles[1], 17000448, &value),
              qvkylmgr_api::kKylManErrAttributeUnavailable);
    char text[256] = {};
    EXPECT_EQ(kylManager_getDeviceAttributeUTF8(*session, 4000, kLinkAttrChassisText, text),
              qvkylmgr_api::kKylManErrAttributeUnavailable);

    struct Case {
        const char* text;
        const char* reason;
    };
    const Case kRefused[] = {
        {R"({"failures": [{"function": "kylManager_reboot", "status": -1}]})",
         "is no driver function that answers a status"},
        {R"({"failures": [{"function": "qvqpxi_close", "status": -1}]})",
         "is no driver function that answers a status"},
        {R"({"failures": [{"function": "kylManager_finalize", "arguments": {"device": 1}, "status": -1}]})",
         "kylManager_finalize has no argument \"device\""},
        {R"({"failures": [{"function": "kylManager_finalize", "keepResult": true, "status": -1}]})",
         "only a chassis query function can keep its result"},
        {R"({"devices": [{"handle": 7}, {"handle": 7}]})", "handle 7 is given twice"},
    };
    for (const Case& c : kRefused) {
        EXPECT_EQ(qvkylsim_loadTopologyText(c.text), QVKYLSIM_E_TOPOLOGY_REFUSED) << c.text;
        EXPECT_NE(topologyError().find(c.reason), std::string::npos) << topologyError();
    }
}

} // namespace
} // namespace qvsim::test
