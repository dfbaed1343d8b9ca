// The recorders as a host meets them, loaded by path from bin/recorders/ in front of the simulated
// libraries of bin/: every function of the four libraries answers through its recorder what the
// library answers, and the capture holds one line per call that the simulated system's reader
// takes back; a size bound ends recording, never a call.
#include "capture_reader.h"
#include "qvdrivers/qvcpcie.h"
#include "qvdrivers/qvkylmgr.h"
#include "qvdrivers/qvpcibrd.h"
#include "qvdrivers/qvqpxi.h"
#include "qvkylcap/call_schema.h"
#include "qvkylcap/capture.h"
#include "qvkylsim/control.h"
#include "qvplat/quarks/module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

// The test runs in bin/; the recorders and the core are in bin/recorders/, loaded by full path.
std::string recorderPath(const char* library)
{
    const std::filesystem::path path =
        std::filesystem::absolute(std::filesystem::path("recorders") /
                                  (std::string(QV_LIBRARY_PREFIX) + library + QV_LIBRARY_SUFFIX));
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void* load(const char* library)
{
    // The build's paths are ASCII: each byte is one unit.
    const std::string path = recorderPath(library);
    const std::basic_string<quarks::tWideChar> name(path.begin(), path.end());
    quarks::tSystemError error;
    void* const module = quarks::loadModule(name.c_str(), error);
    EXPECT_NE(module, nullptr) << library << ": " << error.message;
    return module;
}

// The core first (the recorders link it), then the four recorders; kept for the whole program.
struct Recorders {
    Recorders()
        : core(load("qvkylcap")), linkManager(load("qvkylmgr")), bridge(load("qvpcibrd")),
          cabledPcie(load("qvcpcie")), chassisQuery(load("qvqpxi"))
    {
    }

    template <typename Function> Function entry(void* module, const char* name) const
    {
        quarks::tSystemError error;
        void* const symbol = quarks::moduleSymbol(module, name, error);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function>(symbol);
    }

    void* core;
    void* linkManager;
    void* bridge;
    void* cabledPcie;
    void* chassisQuery;
};

const Recorders& recorders()
{
    static const Recorders loaded;
    return loaded;
}

#define QVTEST_CORE(name) recorders().entry<decltype(&name)>(recorders().core, #name)
#define QVTEST_ENTRY(module, name) recorders().entry<decltype(&name)>(recorders().module, #name)

std::string temporaryFile(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

std::string contentOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void startCapture(const std::string& file, uint64_t maxBytes = 0)
{
    QvKylCapSettings settings{};
    settings.file = file.c_str();
    settings.driversDirectory = ".";
    settings.maxBytes = maxBytes;
    char reason[256] = {};
    ASSERT_EQ(QVTEST_CORE(qvkylcap_start)(&settings, reason, sizeof reason), QVKYLCAP_OK) << reason;
}

class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK); }
    void TearDown() override { EXPECT_EQ(qvkylsim_reset(), QVKYLSIM_OK); }
};

// Calls every function of the four libraries through the recorders once, checking a few answers.
void callEveryFunction()
{
    uint32_t session = 0;
    ASSERT_EQ(QVTEST_ENTRY(linkManager, kylManager_initialize)(0, &session), 0);
    uint64_t count = 0;
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceHandles)(session, nullptr, &count), 0);
    ASSERT_EQ(count, 4u);
    uint32_t handles[4] = {};
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceHandles)(session, handles, &count), 0);
    uint32_t handle = qvkylmgr_api::kKylInvalidDeviceHandle;
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceHandle)(session, 0, 0, 0, &handle), 0);
    EXPECT_EQ(handle, handles[0]);
    int32_t value = -1;
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceAttributeI32)(session, handles[0],
                                                                          0x1006800, &value),
              0);
    EXPECT_EQ(value, 3);
    char text[256] = {};
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceAttributeUTF8)(session, handles[0],
                                                                           0x2006900, text),
              0);
    EXPECT_STREQ(text, "KX16-0");
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_waitForNotification)(session, 7), 0);
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_finalize)(session), 0);

    uint32_t bridges = 0;
    ASSERT_EQ(QVTEST_ENTRY(bridge, QvPciBrd_OpenSession)(0, &bridges), 0);
    uint32_t bridge = 0;
    EXPECT_EQ(QVTEST_ENTRY(bridge, QvPciBrd_FindBridgeBySlotPath)(bridges, "MR00:1C,00", &bridge),
              0);
    uint8_t bus = 0, device = 0, function = 0;
    EXPECT_EQ(
        QVTEST_ENTRY(bridge, QvPciBrd_GetBridgeAddress)(bridges, bridge, &bus, &device, &function),
        0);
    EXPECT_EQ(bus, 0x1C);
    uint32_t list[8] = {};
    uint32_t listed = 8;
    QVTEST_ENTRY(bridge, QvPciBrd_FindBridgesByPciIds)
    (bridges, 20822, 514, 20822, 3, list, &listed);
    uint32_t found = 0;
    QVTEST_ENTRY(bridge, QvPciBrd_FindBridgeByAddress)(bridges, 28, 10, 7, &found);
    QVTEST_ENTRY(bridge, QvPciBrd_FindParentBridgeForBus)(bridges, 29, &found);
    QVTEST_ENTRY(bridge, QvPciBrd_GetBridgeParent)(bridges, bridge, &found);
    listed = 8;
    QVTEST_ENTRY(bridge, QvPciBrd_GetBridgeChildren)(bridges, bridge, list, &listed);
    listed = 8;
    QVTEST_ENTRY(bridge, QvPciBrd_GetBusChildren)(bridges, 0, list, &listed);
    uint8_t roots[4] = {};
    listed = 4;
    QVTEST_ENTRY(bridge, QvPciBrd_GetRootBuses)(bridges, roots, &listed);
    char path[32] = {};
    uint32_t size = sizeof path;
    EXPECT_EQ(QVTEST_ENTRY(bridge, QvPciBrd_GetBridgeSlotPath)(bridges, bridge, path, &size), 0);
    EXPECT_STREQ(path, "MR00:1C,00");
    uint32_t ids[4] = {};
    QVTEST_ENTRY(bridge, QvPciBrd_GetBridgeIds)
    (bridges, bridge, &ids[0], &ids[1], &ids[2], &ids[3]);
    QVTEST_ENTRY(bridge, QvPciBrd_SetAttributeU32)(bridges, bridge, 5, 9);
    uint32_t attribute = 0;
    EXPECT_EQ(QVTEST_ENTRY(bridge, QvPciBrd_GetAttributeU32)(bridges, bridge, 5, &attribute), 0);
    EXPECT_EQ(attribute, 9u);
    QVTEST_ENTRY(bridge, QvPciBrd_OpenBridge)(bridges, bridge);
    QVTEST_ENTRY(bridge, QvPciBrd_EepromUpdate)(bridges, bridge, 1, 2, 3, 4, 5, nullptr);
    QVTEST_ENTRY(bridge, QvPciBrd_CloseBridge)(bridges, bridge);
    EXPECT_EQ(QVTEST_ENTRY(bridge, QvPciBrd_CloseSession)(bridges), 0);

    uint32_t cabled = 0;
    ASSERT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_OpenSession)(&cabled), 0);
    uint16_t cards[4] = {};
    uint32_t cardCount = 4;
    QVTEST_ENTRY(cabledPcie, CabledPcie_GetDevices)(cabled, cards, &cardCount);
    uint16_t id = 0;
    EXPECT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_OpenDeviceByPciLocation)(cabled, 3, 11, 2, &id),
              0);
    EXPECT_EQ(id, 42);
    QVTEST_ENTRY(cabledPcie, CabledPcie_OpenDeviceByDeviceIdentifier)(cabled, id);
    uint64_t textSize = 0;
    QVTEST_ENTRY(cabledPcie, CabledPcie_GetAttributeUTF8)
    (cabled, id, 0x10000400, nullptr, &textSize);
    char version[64] = {};
    textSize = sizeof version;
    EXPECT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_GetAttributeUTF8)(cabled, id, 0x10000400, version,
                                                                    &textSize),
              0);
    EXPECT_STREQ(version, "26.3.0f238");
    QVTEST_ENTRY(cabledPcie, CabledPcie_SetAttributeUTF8)(cabled, id, 0x10000300, "a\tb", 4);
    QVTEST_ENTRY(cabledPcie, CabledPcie_SetAttributeU32)(cabled, id, 5, 1);
    uint32_t number = 0;
    QVTEST_ENTRY(cabledPcie, CabledPcie_GetAttributeU32)(cabled, id, 5, &number);
    const uint8_t image[3] = {0x00, 0xFF, 0x7F};
    EXPECT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_LoadFirmwareImage)(cabled, id, 0, 1, image, 3),
              0);
    EXPECT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_ApplyFirmware)(cabled, 0, id), 0);
    QVTEST_ENTRY(cabledPcie, CabledPcie_CloseDevice)(cabled, id);
    QVTEST_ENTRY(cabledPcie, CabledPcie_CloseDevice)(cabled, id);
    EXPECT_EQ(QVTEST_ENTRY(cabledPcie, CabledPcie_CloseSession)(cabled), 0);

    qverr::Status status;
    const uintptr_t pxi = QVTEST_ENTRY(chassisQuery, qvqpxi_openPXISession)(0, &status);
    ASSERT_NE(pxi, 0u);
    const uintptr_t chassis =
        QVTEST_ENTRY(chassisQuery, qvqpxi_openChassisByNumber)(pxi, 1, &status);
    const uintptr_t slot = QVTEST_ENTRY(chassisQuery, qvqpxi_openSlotByNumber)(chassis, 2, &status);
    const uintptr_t box = QVTEST_ENTRY(chassisQuery, qvqpxi_openDeviceByAddr)(
        pxi, qvqpxi_api::qpxiDeviceAddress(6, 17, 5), &status);
    const uintptr_t holder = QVTEST_ENTRY(chassisQuery, qvqpxi_openContainingItem)(box, 1, &status);
    EXPECT_EQ(QVTEST_ENTRY(chassisQuery, qvqpxi_getU32Attribute)(chassis, 2, &status), 1u);
    const auto* chassisText = reinterpret_cast<const char*>(
        QVTEST_ENTRY(chassisQuery, qvqpxi_getStringAttribute)(chassis, 3, &status));
    ASSERT_NE(chassisText, nullptr);
    EXPECT_EQ(std::string(chassisText).rfind("Chassis 1", 0), 0u);
    const uintptr_t container =
        QVTEST_ENTRY(chassisQuery, qvqpxi_getItemContainer)(slot, 0x2000, &status);
    const uintptr_t copy =
        QVTEST_ENTRY(chassisQuery, qvqpxi_duplicateItemContainer)(container, &status);
    uint64_t position = QVTEST_ENTRY(chassisQuery, qvqpxi_ItemIterator_begin)(copy, &status);
    const uint64_t last = QVTEST_ENTRY(chassisQuery, qvqpxi_ItemIterator_end)(copy, &status);
    EXPECT_EQ(last, 1u);
    const uintptr_t item =
        QVTEST_ENTRY(chassisQuery, qvqpxi_ItemIterator_nextItem)(copy, &position, &status);
    // A failure the library reports into the caller's record, past the end of the container.
    EXPECT_EQ(QVTEST_ENTRY(chassisQuery, qvqpxi_ItemIterator_nextItem)(copy, &position, &status),
              0u);
    EXPECT_EQ(status.code, qvqpxi_api::kQpxiErrIteratorEnd);
    status.release();
    status.code = 0;
    const uintptr_t twin = QVTEST_ENTRY(chassisQuery, qvqpxi_duplicate)(pxi, &status);
    EXPECT_EQ(QVTEST_ENTRY(chassisQuery, qvqpxi_waitForSessionInvalidation)(twin, 0, &status), 0u);
    QVTEST_ENTRY(chassisQuery, qvqpxi_cancelWaitForInvalidation)(twin);
    for (const uintptr_t handle : {item, holder, box, slot, chassis, twin, pxi})
        QVTEST_ENTRY(chassisQuery, qvqpxi_close)(handle);
    QVTEST_ENTRY(chassisQuery, qvqpxi_destroyItemContainer)(copy);
    QVTEST_ENTRY(chassisQuery, qvqpxi_destroyItemContainer)(container);
    status.release();
}

} // namespace

TEST_F(RecorderTest, EveryFunctionAnswersAsItsLibraryAndIsReadBackFromItsLine)
{
    const std::string file = temporaryFile("recorder_test_every.kylcap");
    startCapture(file);
    callEveryFunction();
    ASSERT_EQ(QVTEST_CORE(qvkylcap_finish)(nullptr), QVKYLCAP_OK);
    const std::string text = contentOf(file);
    std::filesystem::remove(file);

    const auto reading = qvsim::readCapture(text);
    ASSERT_TRUE(std::holds_alternative<qvsim::CaptureReading>(reading));
    EXPECT_EQ(std::get<qvsim::CaptureReading>(reading).cutShort, "");
    std::set<std::string> recorded;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("\"fn\":\"");
        if (at != std::string::npos)
            recorded.insert(line.substr(at + 6, line.find('"', at + 6) - at - 6));
    }
    for (const qvkylcap::tCallSchema& schema : qvkylcap::kCallSchemas)
        EXPECT_EQ(recorded.count(std::string(schema.function)), 1u) << schema.function;
    // What the lines hold, as passed and as they came back.
    for (const char* expected :
         {"\"args\":{\"session\":", "\"value\":{\"in\":-1,\"out\":3}",
          "\"text\":{\"size\":256,\"out\":\"KX16-0\"}", "\"slotPath\":\"MR00:1C,00\"",
          "\"text\":{\"size\":4,\"in\":\"a\\tb\"}", "\"image\":{\"size\":3,\"hex\":\"00ff7f\"}",
          "\"data\":null", "\"code\":-375005"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(RecorderTest, ASizeBoundEndsRecordingAndSaysSoButNoCall)
{
    const std::string file = temporaryFile("recorder_test_bound.kylcap");
    startCapture(file, 1600);
    uint32_t session = 0;
    ASSERT_EQ(QVTEST_ENTRY(linkManager, kylManager_initialize)(0, &session), 0);
    char text[256] = {};
    uint32_t handle = 0;
    ASSERT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceHandle)(session, 0, 0, 0, &handle), 0);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(QVTEST_ENTRY(linkManager, kylManager_getDeviceAttributeUTF8)(session, handle,
                                                                               0x2006900, text),
                  0);
        EXPECT_STREQ(text, "KX16-0");
    }
    QvKylCapStatistics statistics{};
    QVTEST_CORE(qvkylcap_getStatistics)(&statistics);
    EXPECT_EQ(statistics.stopped, 1);
    EXPECT_EQ(statistics.calls[0], 22u);
    EXPECT_LT(statistics.lines, 22u);
    EXPECT_EQ(QVTEST_ENTRY(linkManager, kylManager_finalize)(session), 0);
    ASSERT_EQ(QVTEST_CORE(qvkylcap_finish)(nullptr), QVKYLCAP_OK);
    const std::string written = contentOf(file);
    std::filesystem::remove(file);
    EXPECT_NE(
        written.find("{\"stopped\":\"the size bound of 1600 bytes was reached\",\"afterSeq\":"),
        std::string::npos);
    const auto reading = qvsim::readCapture(written);
    ASSERT_TRUE(std::holds_alternative<qvsim::CaptureReading>(reading));
    EXPECT_EQ(std::get<qvsim::CaptureReading>(reading).cutShort, "");
}
