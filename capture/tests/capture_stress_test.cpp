// The recorders under load: host threads query the expert while the chassis changes and a second
// adapter is initialised and shut down over and over, with the recorders in front of the
// simulated libraries (the program runs from bin/with-recorders/, beside the recorders, and the
// real libraries are those of bin/). The capture must hold every call as one whole line: every
// line parses, the sequence numbers have no gap, and the calls per function are the simulated
// system's own counts.
#include "capture_reader.h"
#include "expert_library.h"
#include "qvkylcap/call_schema.h"
#include "qvkylcap/capture.h"
#include "qvkylsim/control.h"

#include <nlohmann/json.hpp>
#include <watchdog.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kHostThreads = 6;
constexpr int kRounds = 40;

IcxSysExpert* newExpert()
{
    const cxCreateExpertFunction create = e2e::ExpertLibrary::instance().create();
    EXPECT_NE(create, nullptr) << e2e::ExpertLibrary::instance().failure();
    IcxSysExpert* made = nullptr;
    if (create != nullptr) {
        EXPECT_EQ(create(&made), S_OK);
    }
    return made;
}

void release(IUnknown* object)
{
    if (object != nullptr) object->Release();
}

// One host thread's round: every name and bag, the switchbox's deferred chassis text, the
// card's diagnostic.
void queryOnce(IcxSysExpert* expert, IcxSysExpertDiagnostic* diagnostic)
{
    IcxSysEnumStringList* names = nullptr;
    ASSERT_EQ(expert->EnumItemNames(&names, 0), S_OK);
    for (;;) {
        BSTR name = nullptr;
        uint32_t fetched = 0;
        if (names->Next(1, &name, &fetched) != S_OK || fetched != 1) break;
        IcxSysPropertyBag* bag = nullptr;
        EXPECT_EQ(expert->GetItemPropertyBag(name, &bag), S_OK);
        release(bag);
        SysFreeString(name);
    }
    names->Release();
    const uint32_t tag = kPropChassisText;
    IcxSysPropertyBag* bag = nullptr;
    const HRESULT deferred = expert->GetItemAttributes(OLESTR("Switchbox-0"), 1, &tag, TRUE, &bag);
    EXPECT_TRUE(deferred == CX_E_REFRESH_PENDING || deferred == S_OK) << deferred;
    release(bag);
    BSTR report = nullptr;
    EXPECT_EQ(diagnostic->RunDiagnostic(OLESTR("KX16-0"), 0, &report), S_OK);
    SysFreeString(report);
}

// The capture in file, whole: every line parses, the sequence numbers have no gap, and the calls
// per function are the simulated system's own counts since they were reset. Answers the calls.
uint64_t expectEveryCallRecorded(const std::filesystem::path& file)
{
    std::stringstream whole;
    {
        std::ifstream input(file, std::ios::binary);
        whole << input.rdbuf();
    }
    const std::string text = whole.str();
    std::filesystem::remove(file);

    // The reader checks every line and the sequence; it takes the capture whole.
    const auto reading = qvsim::readCapture(text);
    EXPECT_TRUE(std::holds_alternative<qvsim::CaptureReading>(reading));
    if (std::holds_alternative<qvsim::CaptureReading>(reading)) {
        EXPECT_EQ(std::get<qvsim::CaptureReading>(reading).cutShort, "");
    }

    std::map<std::string, uint64_t> perFunction;
    std::istringstream lines(text);
    std::string line;
    uint64_t calls = 0;
    while (std::getline(lines, line)) {
        const nlohmann::json value = nlohmann::json::parse(line);
        if (!value.contains("fn")) continue;
        ++perFunction[value["fn"].get<std::string>()];
        EXPECT_EQ(value["seq"].get<uint64_t>(), ++calls);
    }
    for (const qvkylcap::tCallSchema& schema : qvkylcap::kCallSchemas) {
        const std::string name(schema.function);
        uint64_t counted = 0;
        EXPECT_EQ(qvkylsim_getCallCount(name.c_str(), &counted), QVKYLSIM_OK);
        EXPECT_EQ(perFunction[name], counted) << name;
    }
    return calls;
}

// A capture in a file of its own, started with the simulated system's counts reset.
std::filesystem::path startCapture()
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("capture_stress_" + std::to_string(std::rand()) + ".kylcap");
    // The test runs in bin/with-recorders/; the real (simulated) libraries are those of bin/.
    const std::string drivers = "..";
    QvKylCapSettings settings{};
    const std::string path = file.string();
    settings.file = path.c_str();
    settings.driversDirectory = drivers.c_str();
    char reason[256] = {};
    EXPECT_EQ(qvkylcap_start(&settings, reason, sizeof reason), QVKYLCAP_OK) << reason;
    qvkylsim_resetCallCounts();
    return file;
}

} // namespace

TEST(CaptureStressTest, EveryCallOfEveryThreadIsOneWholeLine)
{
    const std::filesystem::path file = startCapture();
    qvtest::finishesWithin(
        [&] {
            IcxSysExpert* expert = newExpert();
            ASSERT_NE(expert, nullptr);
            ASSERT_EQ(expert->Initialize(), S_OK);
            IcxSysExpertDiagnostic* diagnostic = nullptr;
            ASSERT_EQ(expert->QueryInterface(cxIidOf<IcxSysExpertDiagnostic>,
                                             reinterpret_cast<void**>(&diagnostic)),
                      S_OK);
            std::atomic<bool> done{false};
            std::vector<std::thread> threads;
            for (int t = 0; t < kHostThreads; ++t)
                threads.emplace_back([&] {
                    for (int round = 0; round < kRounds; ++round)
                        queryOnce(expert, diagnostic);
                });
            threads.emplace_back([&] {
                while (!done) {
                    qvkylsim_invalidateChassisSessions(nullptr);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            threads.emplace_back([&] {
                for (int round = 0; round < 10; ++round) {
                    IcxSysExpert* second = newExpert();
                    if (second == nullptr) return;
                    EXPECT_EQ(second->Initialize(), S_OK);
                    EXPECT_EQ(second->Shutdown(), S_OK);
                    second->Release();
                }
            });
            for (int t = 0; t < kHostThreads; ++t)
                threads[std::size_t(t)].join();
            done = true;
            for (std::size_t t = kHostThreads; t < threads.size(); ++t)
                threads[t].join();
            diagnostic->Release();
            EXPECT_EQ(expert->Shutdown(), S_OK);
            expert->Release();
        },
        "the hosts' queries with the recorders in front");
    ASSERT_EQ(qvkylcap_finish(nullptr), QVKYLCAP_OK);

    EXPECT_GT(expectEveryCallRecorded(file), uint64_t{kHostThreads * kRounds});
}

// Once the last expert has let the driver libraries go, the recorders would go with them while the
// real libraries, which the capture holds, stay: the next expert's load by name would then take
// the real library, and nothing it called would be recorded.
TEST(CaptureStressTest, AnExpertStartedAfterTheLastOneWentIsRecordedToo)
{
    const std::filesystem::path file = startCapture();
    qvtest::finishesWithin(
        [&] {
            for (int round = 0; round < 3; ++round) {
                IcxSysExpert* expert = newExpert();
                ASSERT_NE(expert, nullptr);
                ASSERT_EQ(expert->Initialize(), S_OK);
                IcxSysEnumStringList* names = nullptr;
                ASSERT_EQ(expert->EnumItemNames(&names, 0), S_OK);
                names->Release();
                EXPECT_EQ(expert->Shutdown(), S_OK);
                expert->Release();
            }
        },
        "three experts one after the other with the recorders in front");
    ASSERT_EQ(qvkylcap_finish(nullptr), QVKYLCAP_OK);
    uint64_t initialised = 0;
    ASSERT_EQ(qvkylsim_getCallCount("kylManager_initialize", &initialised), QVKYLSIM_OK);
    EXPECT_EQ(initialised, 3u);
    expectEveryCallRecorded(file);
}
