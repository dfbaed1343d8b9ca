// The end of an adapter's life while its expert's task queue delivers notices to the host: the
// final Release, Shutdown and the last Release from inside the host's sink. The expert here holds
// the real task queue and asynchronous notification handler, so its destruction runs what is
// queued and joins the queue's threads, the threads the sink is called on.
#include "confixcpp/expert_adapter.h"

#include "confixcpp/cache/async_notification_handler.h"
#include "confixcpp/cache/auto_task_queue.h"
#include "confixcpp/cache/threaded_task_queue.h"
#include "confixcpp/create_expert_adapter.h"
#include "expert_adapter_test_support.h"
#include "qvplat/quarks/thread.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace adaptertest {
namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using cachetest::Gate;
using threadtest::kDeadline;
using threadtest::WaitableCount;

// What the NotifyingExperts of a test report; they reach it through current().
struct NotifyingLives {
    WaitableCount made;
    WaitableCount gone; // counted once the expert's members, its queue among them, are gone
    std::atomic<uint32_t> goneOnThread{0};

    static NotifyingLives*& current() noexcept
    {
        static NotifyingLives* lives = nullptr;
        return lives;
    }
};

// An expert whose item listing reports a change, as a refresh that finds one does, and that
// posts a removal as it goes. Its queue runs what is queued and joins its threads when the
// expert is destroyed.
class NotifyingExpert : public confixcpp::testing::StubExpert {
public:
    explicit NotifyingExpert(confixcpp::SyncNotificationHandler& host) : m_notices(host, m_queue)
    {
        m_lives.made.add();
    }
    ~NotifyingExpert() override { m_notices.Notify(kItemRemoved, std::string("Slot2")); }

    void getItemNames(std::vector<std::string>& names) override
    {
        names.push_back("Slot2");
        m_notices.Notify(kItemChanged, names);
    }

private:
    // Declared first, so that it reports after everything else has gone.
    struct GoneReport {
        NotifyingLives& lives;
        ~GoneReport()
        {
            lives.goneOnThread = quarks::currentThreadId();
            lives.gone.add();
        }
    };

    NotifyingLives& m_lives = *NotifyingLives::current();
    GoneReport m_goneReport{m_lives};
    confixcpp::AutoTaskQueue m_queue{std::make_unique<confixcpp::ThreadedTaskQueue<2>>()};
    confixcpp::AsyncNotificationHandler m_notices;
};

using NotifyingAdapter = AdapterObject<NotifyingExpert>;

// Waits without sleeping until done() holds; false when the deadline passed first.
template <typename Done> bool waitUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class AdapterLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotifyingLives::current() = &m_lives;
        ASSERT_EQ(m_faces.expert->Initialize(), S_OK);
    }
    void TearDown() override { NotifyingLives::current() = nullptr; }

    // The host lists the items, which queues a change notice for the sink.
    void provokeANotice()
    {
        CQVComPtr<IcxSysEnumStringList> names;
        ASSERT_EQ(m_faces.expert->EnumItemNames(names.Put(), 0), S_OK);
    }

    NotifyingLives m_lives;
    RecordingSink m_sink;
    Faces m_faces{newAdapter<NotifyingExpert>()};
};

TEST_F(AdapterLifetimeTest, NoticesReachTheSinkFromTheMainFaceOnAQueueThread)
{
    std::atomic<uint32_t> deliveredOn{0};
    m_sink.onNotify([&] { deliveredOn = quarks::currentThreadId(); });
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    provokeANotice();
    ASSERT_TRUE(m_sink.waitFor(1));
    const std::vector<cachetest::Delivery> got = m_sink.deliveries();
    EXPECT_EQ(got[0].source, m_faces.expert.Get());
    EXPECT_EQ(got[0].kind, kItemChanged);
    EXPECT_EQ(got[0].names, std::vector<Wide>{hostText("Slot2")});
    EXPECT_NE(deliveredOn, quarks::currentThreadId());
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
}

// The expert's last notice, posted as it goes and delivered while its queue drains, must not
// reach a sink with the face of an adapter in the middle of its destruction: the final Release
// clears the sink first, as Shutdown does.
TEST_F(AdapterLifetimeTest, TheFinalReleaseClearsTheSinkBeforeTheExpertGoes)
{
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    const long before = NotifyingAdapter::LiveCount();
    m_faces = Faces(newAdapter<NotifyingExpert>());
    EXPECT_EQ(NotifyingAdapter::LiveCount(), before);
    EXPECT_EQ(m_lives.gone.value(), 1);
    EXPECT_TRUE(m_sink.deliveries().empty());
    EXPECT_EQ(m_sink.references(), 1u);
}

TEST_F(AdapterLifetimeTest, ShutdownClearsTheSinkBeforeTheExpertGoes)
{
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    EXPECT_EQ(m_lives.gone.value(), 1);
    EXPECT_TRUE(m_sink.deliveries().empty());
    EXPECT_EQ(m_sink.references(), 1u);
}

// The delivering thread is one the expert's destruction joins: taking the expert down there would
// wait for itself. The host's Shutdown and Initialize from inside its sink are refused instead,
// and the expert serves on.
TEST_F(AdapterLifetimeTest, ShutdownAndInitializeFromInsideTheSinkAnswerUnexpected)
{
    std::atomic<HRESULT> shutdown{S_OK};
    std::atomic<HRESULT> initialize{S_OK};
    m_sink.onNotify([&] {
        shutdown = m_faces.expert->Shutdown();
        initialize = m_faces.expert->Initialize();
    });
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    provokeANotice();
    ASSERT_TRUE(m_sink.waitFor(1));
    EXPECT_EQ(shutdown, E_UNEXPECTED);
    EXPECT_EQ(initialize, E_UNEXPECTED);
    EXPECT_EQ(m_lives.made.value(), 1);
    EXPECT_EQ(m_lives.gone.value(), 0);
    // The delivery drops its own reference on the sink after the sink has returned.
    EXPECT_TRUE(waitUntil([&] { return m_sink.references() == 2u; }))
        << "the sink stays registered";

    // Outside the sink both work as usual.
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
    EXPECT_EQ(m_lives.gone.value(), 1);
    EXPECT_EQ(m_sink.references(), 1u);
}

TEST_F(AdapterLifetimeTest, ASinkOfOneAdapterMayShutAnotherDown)
{
    Faces other(newAdapter<NotifyingExpert>());
    ASSERT_EQ(other.expert->Initialize(), S_OK);
    std::atomic<HRESULT> shutdown{E_FAIL};
    m_sink.onNotify([&] { shutdown = other.expert->Shutdown(); });
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    provokeANotice();
    ASSERT_TRUE(m_sink.waitFor(1));
    EXPECT_EQ(shutdown, S_OK);
    EXPECT_TRUE(m_lives.gone.waitFor(1));
    EXPECT_EQ(m_faces.expert->Shutdown(), S_OK);
}

// The host drops its last reference from inside the sink. The tear-down cannot run on the
// delivering thread, which it joins: a thread of its own runs it once the delivery is over.
TEST_F(AdapterLifetimeTest, TheLastReleaseFromInsideTheSinkTearsDownOnAThreadOfItsOwn)
{
    Gate handedOver;
    std::atomic<IcxSysExpert*> last{nullptr};
    std::atomic<uint32_t> deliveredOn{0};
    m_sink.onNotify([&] {
        deliveredOn = quarks::currentThreadId();
        if (handedOver.waitOpen()) last.load()->Release();
    });
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    const long before = NotifyingAdapter::LiveCount();
    provokeANotice();
    // The host lets go of every face but one, and that one goes to the sink.
    last = m_faces.expert.Detach();
    qvtest::finishesWithin([&] { m_faces.release(); }, "the host's Releases while the sink runs");
    handedOver.open();

    ASSERT_TRUE(m_lives.gone.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return NotifyingAdapter::LiveCount() == before - 1; }));
    EXPECT_NE(m_lives.goneOnThread, deliveredOn);
    EXPECT_NE(m_lives.goneOnThread, quarks::currentThreadId());
    ASSERT_TRUE(m_sink.waitFor(1));
    EXPECT_EQ(m_sink.deliveries().size(), 1u) << "the removal posted as the expert went is dropped";
    EXPECT_TRUE(waitUntil([&] { return m_sink.references() == 1u; }));
}

// A sink that took a reference of its own on the source drops it after the host has let go of
// the adapter on its own thread: that Release, inside the sink, is the last one.
TEST_F(AdapterLifetimeTest, ASinkThatKeptTheSourceMayDropTheLastReference)
{
    Gate released;
    std::atomic<IcxSysExpert*> kept{nullptr};
    m_sink.onNotify([&] {
        IcxSysExpert* const source = m_faces.expert.Get();
        source->AddRef();
        kept = source;
        if (released.waitOpen()) source->Release();
    });
    ASSERT_EQ(m_faces.plugPlay->SetNotificationSink(&m_sink), S_OK);
    const long before = NotifyingAdapter::LiveCount();
    provokeANotice();
    ASSERT_TRUE(waitUntil([&] { return kept.load() != nullptr; }));
    qvtest::finishesWithin([&] { m_faces.release(); }, "the host's Release while the sink runs");
    EXPECT_EQ(m_lives.gone.value(), 0);
    released.open();
    ASSERT_TRUE(m_lives.gone.waitFor(1));
    ASSERT_TRUE(waitUntil([&] { return NotifyingAdapter::LiveCount() == before - 1; }));
    EXPECT_TRUE(waitUntil([&] { return m_sink.references() == 1u; }));
}

} // namespace
} // namespace adaptertest
