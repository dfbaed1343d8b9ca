#include "confixcpp/cache/async_notification_handler.h"

#include "cache_test_support.h"
#include "confixcpp/cache/auto_task_queue.h"
#include "confixcpp/cache/functor_task.h"
#include "confixcpp/cache/notify_work_item.h"
#include "confixcpp/cache/sync_notification_handler.h"
#include "confixcpp/cache/threaded_task_queue.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cachetest {
namespace {

class AsyncNotificationHandlerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Clearing drops the target's reference; the 1 that remains is the sink's own.
        m_target.ClearSink();
        EXPECT_EQ(m_sink.references(), 1u);
    }

    // The notification a queued task carries.
    const confixcpp::NotifyWorkItem& queued(std::size_t index)
    {
        using Task = confixcpp::FunctorTask<confixcpp::NotifyWorkItem>;
        // The cast gives null if the queued task wraps anything but a NotifyWorkItem.
        const auto* task = dynamic_cast<const Task*>(&m_queue.at(index).task());
        EXPECT_NE(task, nullptr);
        return task->function();
    }

    // Declaration order matters: the handler keeps pointers to the target and the queue, so it
    // comes last and is destroyed first, and the sink outlives them all.
    RecordingSink m_sink;
    confixcpp::SyncNotificationHandler m_target{nullptr};
    RecordingQueue m_queue;
    confixcpp::AsyncNotificationHandler m_handler{m_target, m_queue};
};

TEST_F(AsyncNotificationHandlerTest, WithoutASinkNothingIsQueued)
{
    EXPECT_FALSE(m_handler.HasSink());
    m_handler.Notify(kItemChanged, std::string("Slot2"));
    m_handler.Notify(kItemChanged, std::vector<std::string>{"Slot2", "Slot3"});
    EXPECT_EQ(m_queue.size(), 0u);
}

TEST_F(AsyncNotificationHandlerTest, AnEmptyListIsNotQueued)
{
    m_target.SetSink(&m_sink);
    m_handler.Notify(kItemChanged, std::vector<std::string>{});
    EXPECT_EQ(m_queue.size(), 0u);
}

TEST_F(AsyncNotificationHandlerTest, ANotificationBecomesOneTaskThatDeliversIt)
{
    m_target.SetSink(&m_sink);
    EXPECT_TRUE(m_handler.HasSink());
    m_handler.Notify(kItemRemoved, std::vector<std::string>{"Slot2", "Slot3"});
    m_handler.Notify(kItemChanged, std::string("Slot4"));
    ASSERT_EQ(m_queue.size(), 2u);
    EXPECT_EQ(queued(0).kind(), kItemRemoved);
    EXPECT_EQ(queued(0).names(), (std::vector<std::string>{"Slot2", "Slot3"}));
    EXPECT_EQ(queued(1).names(), std::vector<std::string>{"Slot4"});
    EXPECT_TRUE(m_sink.deliveries().empty()) << "nothing reaches the host until the task runs";

    m_queue.runAll();
    const std::vector<Delivery> got = m_sink.deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, kItemRemoved);
    EXPECT_EQ(got[0].names, (std::vector<Wide>{wide("Slot2"), wide("Slot3")}));
    EXPECT_EQ(got[1].kind, kItemChanged);
    EXPECT_EQ(got[1].names, std::vector<Wide>{wide("Slot4")});
}

TEST_F(AsyncNotificationHandlerTest, ASinkClearedWhileTheTaskWaitsReceivesNothing)
{
    m_target.SetSink(&m_sink);
    m_handler.Notify(kItemChanged, std::string("Slot2"));
    // The sink was there when Notify looked, so the task is already queued; only the check made at
    // delivery can stop it.
    m_target.ClearSink();
    m_queue.runAll();
    EXPECT_TRUE(m_sink.deliveries().empty());
}

// The whole path: the host is called on a queue thread, never on the thread that notified.
TEST(AsyncNotificationDeliveryTest, NotificationsReachTheSinkOnAQueueThread)
{
    RecordingSink sink;
    // The callback runs on queue threads, so the lock guards both vectors.
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::vector<std::optional<std::string>> names;
    sink.onNotify([&] {
        std::lock_guard<std::mutex> hold(lock);
        threads.push_back(std::this_thread::get_id());
        names.push_back(threadtest::currentThreadName());
    });
    confixcpp::SyncNotificationHandler target(nullptr);
    target.SetSink(&sink);
    {
        confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
        confixcpp::AsyncNotificationHandler handler(target, queue);
        for (int i = 0; i < 20; ++i)
            handler.Notify(kItemChanged, "Slot" + std::to_string(i));
        // Waits for all 20 deliveries before stopping, so they are seen to arrive without the
        // drain in Stop forcing them out.
        ASSERT_TRUE(sink.waitFor(20));
        queue.Stop();
    }
    target.ClearSink();
    EXPECT_EQ(sink.references(), 1u);
    std::lock_guard<std::mutex> hold(lock);
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(names.size(), 20u);
    for (const std::optional<std::string>& name : names)
        threadtest::expectThreadName(name, "qvkylcfe::Worker");
}

// A sink that registers another sink from inside a delivery on a queue thread, while the host
// replaces sinks from its own thread: nothing deadlocks and every queued task still ends.
TEST(AsyncNotificationDeliveryTest, ASinkSettingTheSinkFromInsideADeliveryDoesNotDeadlock)
{
    confixcpp::SyncNotificationHandler target(nullptr);
    RecordingSink first;
    RecordingSink second;
    first.onNotify([&] { target.SetSink(&second); });
    second.onNotify([&] { target.SetSink(&first); });
    target.SetSink(&first);
    constexpr int kNotices = 200;
    {
        confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
        confixcpp::AsyncNotificationHandler handler(target, queue);
        std::thread host([&] {
            for (int i = 0; i < kNotices; ++i)
                target.SetSink(i % 2 == 0 ? &first : &second);
        });
        for (int i = 0; i < kNotices; ++i)
            handler.Notify(kItemChanged, std::string("Slot2"));
        qvtest::joinWithin(host, "the sink swaps");
        queue.Stop();
    }
    EXPECT_EQ(first.deliveries().size() + second.deliveries().size(),
              static_cast<std::size_t>(kNotices));
    target.ClearSink();
    EXPECT_EQ(first.references(), 1u);
    EXPECT_EQ(second.references(), 1u);
}

} // namespace
} // namespace cachetest
