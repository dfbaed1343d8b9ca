// Many host threads on one adapter of the shipped library while everything else goes on around
// them: eight threads list the items, read bags and ask for attributes (deferred and at once)
// while the chassis changes again and again, the host swaps its notification sink, the
// PCIe-KX16's firmware is updated over and over and a second adapter is initialised and shut down
// round after round. Every change notice the test caused reaches one of the two sinks, exactly
// once, and nothing is left behind; a run that hangs ends the program and names the threads that
// still run. Each stream of events is bounded both in rounds and in time.
#include "expert_firmware_host.h"

#include "confixcpp/testing/test_binary_image.h"
#include "source/kyl_attributes.h"

#include <watchdog.h>

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace e2e;
using adaptertest::HostObject;
using adaptertest::RecordingReceiver;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

constexpr int kHostThreads = 8;
// Every stream ends after its rounds or when the stress time is up, whichever comes first; the
// host threads go on until the last stream has ended (their own rounds only bound a run whose
// streams stall).
constexpr int kChassisRounds = 200;
constexpr int kFirmwareRounds = 80;
constexpr int kLifecycleRounds = 80;
constexpr int kSinkSwaps = 20000;
constexpr int kHostRounds = 200000;
constexpr std::chrono::seconds kStressTime{3};
// Deferred requests whose notices have not arrived yet, at most.
constexpr long kOutstanding = 32;

constexpr uint32_t kChassis = 1;
// A switchbox outside the chassis that changes: its chassis text is its own and stays.
const OLECHAR* const kSteadySwitchbox = OLESTR("Switchbox-1");
const std::vector<Wide> kItems = {kHostCard, kKx16, kSwitchbox, kSteadySwitchbox,
                                  kSystemController};

// Every notice either sink received, counted by item name; a notice of another kind or from
// another sender is a stray.
class NoticeTally {
public:
    explicit NoticeTally(IcxSysExpert* sender) : m_sender(sender) {}

    void record(IcxSysExpert* sender, uint32_t kind, const std::vector<Wide>& names)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (sender != m_sender || kind != kItemChanged || names.empty()) ++m_strays;
        for (const Wide& name : names)
            ++m_counts[name];
        m_changed.notify_all();
    }

    // False when the deadline passed first.
    bool waitFor(const Wide& name, std::size_t count)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        return m_changed.wait_for(hold, qvtest::kWatchdogDeadline,
                                  [&] { return m_counts[name] >= count; });
    }

    std::size_t count(const Wide& name)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_counts.find(name);
        return found != m_counts.end() ? found->second : 0;
    }
    std::map<Wide, std::size_t> counts()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_counts;
    }
    std::size_t strays()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_strays;
    }
    // A bag of a named item that its sink could not read.
    void recordUnreadable()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_unreadable;
    }
    std::size_t unreadable()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_unreadable;
    }

private:
    IcxSysExpert* const m_sender;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<Wide, std::size_t> m_counts;
    std::size_t m_strays = 0;
    std::size_t m_unreadable = 0;
};

// A host's sink that reads every notice into the tally; one that reads bags also fetches the bag
// of every item named, through the sender, on the delivering thread, as a host that refreshes
// its view of a changed item does.
class TallySink final : public HostObject<IcxSysNotificationSink> {
public:
    TallySink(NoticeTally& tally, bool readBags) : m_tally(tally), m_readBags(readBags) {}

    STDMETHODIMP Notify(IcxSysExpert* sender, uint32_t kind,
                        IcxSysEnumStringList* names) noexcept override
    {
        const std::vector<Wide> read =
            names != nullptr ? cachetest::readAll(names) : std::vector<Wide>{};
        for (const Wide& name : read) {
            if (!m_readBags || sender == nullptr) break;
            CQVComPtr<IcxSysPropertyBag> bag;
            if (sender->GetItemPropertyBag(name.c_str(), bag.Put()) != S_OK ||
                textOf(bag.Get(), kPropName) != std::string(name.begin(), name.end()))
                m_tally.recordUnreadable();
        }
        m_tally.record(sender, kind, read);
        return S_OK;
    }

private:
    NoticeTally& m_tally;
    const bool m_readBags;
};

// The threads of a run, each under a name, and which of them still run: what the watchdog names
// when the run hangs.
class Crew {
public:
    template <typename Body> void start(std::string name, Body body)
    {
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            index = m_members.size();
            m_members.push_back({std::move(name), true});
        }
        m_threads.emplace_back([this, index, body = std::move(body)]() mutable {
            body();
            std::lock_guard<std::mutex> hold(m_lock);
            m_members[index].running = false;
        });
    }

    // Joins every thread; a hang ends the program with the names of those still running.
    void joinAll(std::chrono::milliseconds deadline = qvtest::kWatchdogDeadline)
    {
        qvtest::finishesWithinOrReport(
            [this] {
                for (std::thread& thread : m_threads)
                    thread.join();
            },
            [this] { return "the threads " + stillRunning(); }, deadline);
        m_threads.clear();
    }

private:
    struct Member {
        std::string name;
        bool running;
    };

    std::string stillRunning()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::string names;
        for (const Member& member : m_members) {
            if (!member.running) continue;
            if (!names.empty()) names += ", ";
            names += member.name;
        }
        return names;
    }

    std::mutex m_lock;
    std::vector<Member> m_members;
    std::vector<std::thread> m_threads;
};

class ExpertConcurrencyTest : public ExpertFacesTest {
protected:
    void SetUp() override
    {
        ExpertFacesTest::SetUp();
        uint32_t handle = 0;
        ASSERT_EQ(qvkylsim_addDevice(12, "Switchbox-1", &handle), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_setDeviceAttributeText(
                      handle, nQvKylConfixExpert_15_0::kKylAttrChassisText, "Bench rack"),
                  QVKYLSIM_OK);
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
        ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sinks[0]), S_OK);
        // Every item built, so that each holds the chassis text it was built with and the card
        // the firmware version that every package of the run is newer than.
        RecordingReceiver receiver;
        ASSERT_EQ(m_faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
        ASSERT_EQ(receiver.names().size(), kItems.size());
        ASSERT_EQ(qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", 1,
                                            driver_test::kDeadlineMs),
                  QVKYLSIM_OK);
        m_started = std::chrono::steady_clock::now();
    }

    bool timeIsUp() const { return std::chrono::steady_clock::now() - m_started > kStressTime; }

    // One host thread: a mix of every query, each checked as far as the run lets it be known.
    void queryAsAHost(int thread)
    {
        IcxSysExpert& expert = *m_faces.expert.Get();
        for (int round = 0; round < kHostRounds && !m_streamsEnded.load(); ++round) {
            const OLECHAR* const name = kItems[(thread + round) % kItems.size()].c_str();
            switch ((thread + round) % 6) {
            case 0:
                ASSERT_EQ(itemNames(&expert), kItems);
                break;
            case 1: {
                const CQVComPtr<IcxSysPropertyBag> bag = bagOf(&expert, name);
                const Wide units(name);
                ASSERT_EQ(textOf(bag.Get(), kPropName), std::string(units.begin(), units.end()));
                break;
            }
            case 2: {
                RecordingReceiver receiver;
                ASSERT_EQ(expert.GetAllItemPropertyBags(&receiver), S_OK);
                ASSERT_EQ(receiver.names().size(), kItems.size());
                break;
            }
            case 3: {
                // Deferred: answered pending, and a change notice follows for each. Like a host
                // that waits for the notices of its requests, the threads ask again only while
                // few are outstanding, so that the queue of notices stays short.
                const long delivered = static_cast<long>(m_tally.count(kSteadySwitchbox));
                if (static_cast<long>(m_deferredRequests.load()) - delivered >= kOutstanding) {
                    break;
                }
                const uint32_t tag = kPropChassisText;
                IcxSysPropertyBag* bag = nullptr;
                ASSERT_EQ(expert.GetItemAttributes(kSteadySwitchbox, 1, &tag, TRUE, &bag),
                          CX_E_REFRESH_PENDING);
                ASSERT_EQ(bag, nullptr);
                ++m_deferredRequests;
                break;
            }
            case 4: {
                // At once: the steady switchbox's chassis text, which never changes, and the name
                // of any item (the changing switchbox's chassis text is the worker's to read).
                const bool steady = (round / 6) % 2 == 0;
                const uint32_t tags[] = {kPropName, kPropChassisText};
                CQVComPtr<IcxSysPropertyBag> bag;
                ASSERT_EQ(expert.GetItemAttributes(steady ? kSteadySwitchbox : name, steady ? 2 : 1,
                                                   tags, FALSE, bag.Put()),
                          S_OK);
                if (steady) {
                    ASSERT_EQ(textOf(bag.Get(), kPropChassisText), "Bench rack");
                }
                break;
            }
            case 5: {
                // The card's state as a host polls it, which may release a finished update, and
                // its diagnostic, which opens the card beside a running update.
                uint32_t state = 0;
                ASSERT_EQ(
                    m_faces.firmware->GetFirmwareUpdateStatus(kKx16, &state, nullptr, nullptr),
                    S_OK);
                ASSERT_TRUE(state == kFwStateIdle || state == kFwStateUpdating ||
                            state == kFwStateSucceeded)
                    << std::hex << state;
                ASSERT_EQ(m_faces.diagnostic->RunDiagnostic(kKx16, 0, nullptr), S_OK);
                break;
            }
            }
        }
    }

    // Chassis changes one after another, each once the notice of the last has arrived.
    void changeTheChassis()
    {
        for (int round = 1; round <= kChassisRounds && !timeIsUp(); ++round) {
            const std::string text = "Chassis 1, arrangement " + std::to_string(round);
            ASSERT_EQ(qvkylsim_setChassisText(kChassis, text.c_str()), QVKYLSIM_OK);
            ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
            ASSERT_TRUE(m_tally.waitFor(kSwitchbox, static_cast<std::size_t>(round)))
                << "the notice of chassis change " << round << " did not arrive";
            m_chassisChanges = round;
        }
    }

    // The sink replaced by the other one again and again; one of them is always registered.
    void swapSinks()
    {
        for (int swap = 1; swap <= kSinkSwaps && !timeIsUp(); ++swap) {
            ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sinks[swap % 2]), S_OK);
            std::this_thread::yield();
        }
    }

    // Updates one after another with the token issued first: every package is newer than the
    // version the card's item was built with.
    void updateTheFirmware()
    {
        IcxSysExpertFirmware& firmware = *m_faces.firmware.Get();
        const std::string token = issueToken(firmware);
        ASSERT_FALSE(token.empty());
        for (int round = 1; round <= kFirmwareRounds && !timeIsUp(); ++round) {
            {
                const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
                ASSERT_EQ(updateCard(firmware, token, image.get()), S_OK) << "update " << round;
            }
            ASSERT_EQ(pollUntilTheUpdateEnds(firmware), kFwStateSucceeded) << "update " << round;
            m_firmwareUpdates = round;
        }
    }

    // A second adapter of the same library, brought up, asked and shut down round after round,
    // with a sink of its own and a deferred update still queued or running as it goes down: the
    // chassis changes and the deferred updates may notify it while it serves, and nothing
    // reaches its sink once Shutdown has returned.
    void cycleASecondAdapter()
    {
        CQVComPtr<IcxSysExpert> adapter = newExpert();
        NoticeTally tally(adapter.Get());
        TallySink sink(tally, false); // outlives every reference the adapter may hold
        Faces second(adapter);
        adapter.Reset();
        std::size_t noticesAtShutdown = 0;
        for (int round = 1; round <= kLifecycleRounds && !timeIsUp(); ++round) {
            ASSERT_EQ(second.expert->Initialize(), S_OK) << "round " << round;
            ASSERT_EQ(total(tally), noticesAtShutdown)
                << "a notice after Shutdown, round " << round;
            ASSERT_EQ(second.plugPlay->SetNotificationSink(&sink), S_OK);
            ASSERT_EQ(itemNames(second.expert.Get()), kItems);
            const CQVComPtr<IcxSysPropertyBag> bag = bagOf(second.expert.Get(), kKx16);
            ASSERT_EQ(textOf(bag.Get(), kPropName), "KX16-0");
            // The same card opened on this expert's session of the driver as well.
            ASSERT_EQ(second.diagnostic->RunDiagnostic(kKx16, 0, nullptr), S_OK);
            const uint32_t tag = kPropChassisText;
            IcxSysPropertyBag* pending = nullptr;
            ASSERT_EQ(second.expert->GetItemAttributes(kSteadySwitchbox, 1, &tag, TRUE, &pending),
                      CX_E_REFRESH_PENDING);
            ASSERT_EQ(second.expert->Shutdown(), S_OK);
            noticesAtShutdown = total(tally);
            m_lifecycles = round;
        }
        EXPECT_EQ(tally.strays(), 0u);
        second.release();
        EXPECT_EQ(total(tally), noticesAtShutdown) << "a notice after the last Shutdown";
        EXPECT_EQ(sink.references(), 1u);
    }

    static std::size_t total(NoticeTally& tally)
    {
        std::size_t notices = 0;
        for (const auto& [name, count] : tally.counts())
            notices += count;
        return notices;
    }

    NoticeTally m_tally{m_faces.expert.Get()};
    TallySink m_sinks[2] = {TallySink(m_tally, true), TallySink(m_tally, true)};
    std::chrono::steady_clock::time_point m_started;
    std::atomic<bool> m_streamsEnded{false};
    std::atomic<std::size_t> m_deferredRequests{0};
    std::atomic<int> m_chassisChanges{0};
    std::atomic<int> m_firmwareUpdates{0};
    std::atomic<int> m_lifecycles{0};
};

} // namespace

TEST_F(ExpertConcurrencyTest, HostsQueryWhileTheChassisTheSinkTheFirmwareAndASecondAdapterChange)
{
    Crew hosts;
    for (int thread = 0; thread < kHostThreads; ++thread)
        hosts.start("host " + std::to_string(thread), [this, thread] { queryAsAHost(thread); });
    Crew streams;
    streams.start("chassis changes", [this] { changeTheChassis(); });
    streams.start("sink swaps", [this] { swapSinks(); });
    streams.start("firmware updates", [this] { updateTheFirmware(); });
    streams.start("second adapter", [this] { cycleASecondAdapter(); });
    // A stream's own waits are bounded by the watchdog's deadline and fail the test with what
    // did not arrive; only a stream that hangs beyond them ends the program.
    streams.joinAll(kStressTime + 2 * qvtest::kWatchdogDeadline);
    m_streamsEnded = true;
    hosts.joinAll();

    // How far the streams came before their rounds or the time ran out.
    std::printf("chassis changes %d, firmware updates %d, second-adapter rounds %d, deferred "
                "requests %zu\n",
                m_chassisChanges.load(), m_firmwareUpdates.load(), m_lifecycles.load(),
                m_deferredRequests.load());
    EXPECT_GT(m_chassisChanges.load(), 0);
    EXPECT_GT(m_firmwareUpdates.load(), 0);
    EXPECT_GT(m_lifecycles.load(), 0);
    // Every deferred request's notice, then the adapter's sink cleared by Shutdown, which drains
    // whatever is still queued.
    EXPECT_TRUE(m_tally.waitFor(kSteadySwitchbox, m_deferredRequests.load()));
    qvtest::finishesWithin([&] { EXPECT_EQ(m_faces.expert->Shutdown(), S_OK); }, "Shutdown");

    const std::map<Wide, std::size_t> expected = {
        {kSwitchbox, static_cast<std::size_t>(m_chassisChanges.load())},
        {kSteadySwitchbox, m_deferredRequests.load()}};
    std::map<Wide, std::size_t> counts = m_tally.counts();
    std::erase_if(counts, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(m_tally.strays(), 0u);
    EXPECT_EQ(m_tally.unreadable(), 0u);
    EXPECT_EQ(m_sinks[0].references(), 1u);
    EXPECT_EQ(m_sinks[1].references(), 1u);
    expectNothingLeft();
}
