// Hosts that call back into the shipped library from the expert's own threads, as the host
// contract lets them: a sink that drops the host's last reference while dozens of notices are
// queued behind the one it is in, and a package image whose size is asked for on the firmware
// update's thread and which ends the expert from there. The expert cannot be destroyed on a thread
// it joins as it goes: Shutdown and Initialize there answer E_UNEXPECTED and destroy nothing, a
// last Release there hands the tear-down to a thread of its own, and no notice reaches the host
// after it has let go.
#include "expert_firmware_host.h"

#include "confixcpp/testing/test_binary_image.h"

#include <qvkylcfe/qvkylcfe.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace e2e;
using adaptertest::HostObject;
using adaptertest::RecordingReceiver;
using cachetest::Gate;
using imagetest::ImageReference;
using imagetest::TestBinaryImage;

namespace {

constexpr uint32_t kChassis = 1;
constexpr const char* kChassisWait = "qvqpxi_waitForSessionInvalidation";

// In its first notice the sink waits until the test has queued the others, then drops every
// reference the host holds on the adapter, the last ones. It keeps the source of every later
// notice, as a host may: a notice from an adapter in the middle of its destruction would leave it
// holding freed memory.
class LettingGoSink final : public HostObject<IcxSysNotificationSink> {
public:
    explicit LettingGoSink(Faces& host) : m_host(host) {}
    ~LettingGoSink()
    {
        for (IcxSysExpert* source : m_kept)
            source->Release();
    }

    STDMETHODIMP Notify(IcxSysExpert* source, uint32_t, IcxSysEnumStringList*) noexcept override
    {
        if (++m_notices == 1) {
            inFirstNotice.open();
            if (queuedBehind.waitOpen()) m_host.release();
            return S_OK;
        }
        source->AddRef();
        const std::lock_guard<std::mutex> hold(m_lock);
        m_kept.push_back(source);
        return S_OK;
    }

    uint32_t notices() const { return m_notices; }

    Gate inFirstNotice;
    Gate queuedBehind;

private:
    Faces& m_host;
    std::atomic<uint32_t> m_notices{0};
    std::mutex m_lock;
    std::vector<IcxSysExpert*> m_kept;
};

class ExpertReentrantHostTest : public ExpertHostTest {
protected:
    // Once a tear-down on a thread of its own has ended (its last step closes the cabled-PCIe
    // session, then the thread ends), nothing of the expert is left.
    static void expectNothingLeftOnceTornDown()
    {
        const auto deadline = std::chrono::steady_clock::now() + qvtest::kWatchdogDeadline;
        while (openCounts().cabledPcieSessions != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        expectThreads(0);
        expectNothingLeft();
    }

    // A chassis change the worker reports: the switchbox's chassis text becomes text. Returns once
    // the worker has posted its notice and waits again.
    static void changeTheChassis(const std::string& text)
    {
        const uint64_t waits = callsOf(kChassisWait);
        ASSERT_EQ(qvkylsim_setChassisText(kChassis, text.c_str()), QVKYLSIM_OK);
        ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
        // The wait that returned looks for a cancel, then the worker waits on a fresh session.
        waitForCalls(kChassisWait, waits + 2);
    }
};

} // namespace

TEST_F(ExpertReentrantHostTest, ALastReleaseInsideANoticeEndsEveryNoticeQueuedBehindIt)
{
    constexpr int kQueuedBehind = 48;
    Faces faces = initializedExpert();
    LettingGoSink sink(faces);
    ASSERT_EQ(faces.plugPlay->SetNotificationSink(&sink), S_OK);
    RecordingReceiver receiver;
    ASSERT_EQ(faces.expert->GetAllItemPropertyBags(&receiver), S_OK);
    waitForCalls(kChassisWait, 1);

    changeTheChassis("Chassis 1, change 0");
    ASSERT_TRUE(sink.inFirstNotice.waitOpen());
    // One queue thread is inside the sink; the other waits to deliver the next notice, and the
    // rest wait in the queue.
    for (int change = 1; change <= kQueuedBehind; ++change)
        changeTheChassis("Chassis 1, change " + std::to_string(change));
    sink.queuedBehind.open();

    // The tear-down runs on a thread of its own once the first notice is over.
    expectNothingLeftOnceTornDown();
    EXPECT_EQ(sink.notices(), 1u) << "notices reached the sink after the host let go";
    EXPECT_EQ(sink.references(), 1u);
}

// Two ways of ending the expert from inside the image's GetSize on the update's thread: asking for
// Shutdown and Initialize there, which are refused and leave the update to run, or dropping the
// host's last reference there, which ends the expert on another thread once the update is over.
TEST_F(ExpertReentrantHostTest, AnImageThatEndsTheExpertFromTheUpdatesThreadEndsNothingUnderIt)
{
    for (const bool lastRelease : {false, true}) {
        SCOPED_TRACE(lastRelease ? "the last Release" : "Shutdown and Initialize");
        ASSERT_EQ(qvkylsim_reset(), QVKYLSIM_OK);
        Faces faces = initializedExpert();
        ASSERT_EQ(itemNames(faces.expert.Get()), kDefaultItems);
        const std::string token = issueToken(*faces.firmware.Get());
        ASSERT_FALSE(token.empty());

        const ImageReference image(TestBinaryImage::Make(packageNewerThanTheCard()));
        std::atomic<HRESULT> shutdown{S_OK};
        std::atomic<HRESULT> initialize{S_OK};
        Gate hostReturned;
        // The host's call asks for the size first; the update's thread asks next.
        image->duringSize(1, [&] {
            if (lastRelease) {
                if (hostReturned.waitOpen()) faces.release();
                return;
            }
            shutdown = faces.expert->Shutdown();
            initialize = faces.expert->Initialize();
        });
        ASSERT_EQ(updateCard(*faces.firmware.Get(), token, image.get()), S_OK);
        if (lastRelease) {
            hostReturned.open();
            // The tear-down waits for the update, which goes on to its end.
            expectNothingLeftOnceTornDown();
        } else {
            EXPECT_EQ(pollUntilTheUpdateEnds(*faces.firmware.Get()), kFwStateSucceeded);
            EXPECT_EQ(shutdown, E_UNEXPECTED);
            EXPECT_EQ(initialize, E_UNEXPECTED);
            EXPECT_EQ(faces.expert->Shutdown(), S_OK);
        }
        EXPECT_EQ(image->life()->sizeCalls, 2u);
        EXPECT_EQ(image->life()->references, 1u) << "the expert keeps no reference on the image";
        expectNothingLeft();
    }
}
