#include "confixcpp/cache/auto_task_queue.h"

#include "cache_test_support.h"
#include "confixcpp/cache/threaded_task_queue.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace cachetest {
namespace {

// An inner queue that records what reaches it and tells when it is destroyed.
class InnerQueue final : public confixcpp::TaskQueue {
public:
    explicit InnerQueue(bool& destroyed) : m_destroyed(destroyed) {}
    ~InnerQueue() override { m_destroyed = true; }
    void Enqueue(confixcpp::TaskHandle task) override { m_recorded.Enqueue(std::move(task)); }
    RecordingQueue& recorded() { return m_recorded; }

private:
    bool& m_destroyed;
    RecordingQueue m_recorded;
};

TEST(AutoTaskQueueTest, EnqueueHandsACopyInwardAndDestroysTheGivenTask)
{
    bool destroyed = false;
    auto inner = std::make_unique<InnerQueue>(destroyed);
    InnerQueue& seen = *inner;
    confixcpp::AutoTaskQueue queue(std::move(inner));
    TaskCounts counts;
    queue.Enqueue(countingTask(counts));
    EXPECT_EQ(counts.clones, 1);
    EXPECT_EQ(counts.live(), 1) << "only the inner queue's copy is left";
    ASSERT_EQ(seen.recorded().size(), 1u);
    seen.recorded().runAll();
    EXPECT_EQ(counts.runs.value(), 1);
}

TEST(AutoTaskQueueTest, StopDestroysTheInnerQueueAndLaterTasksAreDroppedUnrun)
{
    bool destroyed = false;
    confixcpp::AutoTaskQueue queue(std::make_unique<InnerQueue>(destroyed));
    queue.Stop();
    EXPECT_TRUE(destroyed);
    TaskCounts counts;
    queue.Enqueue(countingTask(counts));
    EXPECT_EQ(counts.clones, 0);
    EXPECT_EQ(counts.runs.value(), 0);
    EXPECT_EQ(counts.live(), 0);
    queue.Stop(); // a second Stop finds nothing to do
}

TEST(AutoTaskQueueTest, StopRunsEveryTaskQueuedBeforeItReturns)
{
    TaskCounts counts;
    confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
    constexpr int kTasks = 300;
    for (int i = 0; i < kTasks; ++i)
        queue.Enqueue(countingTask(counts));
    queue.Stop();
    EXPECT_EQ(counts.runs.value(), kTasks);
    EXPECT_EQ(counts.live(), 0);
}

TEST(AutoTaskQueueTest, DestroyingTheQueueDrainsItToo)
{
    TaskCounts counts;
    {
        confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
        for (int i = 0; i < 50; ++i)
            queue.Enqueue(countingTask(counts));
    }
    EXPECT_EQ(counts.runs.value(), 50);
    EXPECT_EQ(counts.live(), 0);
}

// A task that enqueues another while Stop drains the queue: Stop still returns, the draining task
// runs to its end, and its task is destroyed unrun.
TEST(AutoTaskQueueTest, ATaskEnqueuingWhileStopDrainsDoesNotBlockStop)
{
    confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
    Gate started;
    Gate release;
    TaskCounts late;
    TaskCounts draining;
    queue.Enqueue(countingTask(draining, [&] {
        started.open();
        ASSERT_TRUE(release.waitOpen());
        queue.Enqueue(countingTask(late));
    }));
    ASSERT_TRUE(started.waitOpen());

    std::thread stopper([&] { queue.Stop(); });
    // Stop has detached the inner queue once a task handed in is no longer copied inward.
    TaskCounts probes;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        const int before = probes.clones;
        queue.Enqueue(countingTask(probes));
        if (probes.clones == before) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "Stop never detached the inner queue";
            break;
        }
        std::this_thread::yield();
    }
    release.open();
    qvtest::joinWithin(stopper, "Stop while a task ran");

    EXPECT_EQ(draining.runs.value(), 1);
    EXPECT_EQ(late.runs.value(), 0);
    EXPECT_EQ(late.live(), 0);
    EXPECT_EQ(probes.runs.value() * 2, probes.clones)
        << "every probe that got in ran (each queue level copies a task once)";
    EXPECT_EQ(probes.live(), 0);
}

// The owner's destruction without a Stop of its own: a task that enqueues while the queue is
// being destroyed finds the front already stopped.
TEST(AutoTaskQueueTest, ATaskEnqueuingWhileTheQueueIsDestroyedIsDroppedToo)
{
    // Tells when its destruction, which drains the threads, has begun.
    class DrainingQueue final : public confixcpp::TaskQueue {
    public:
        explicit DrainingQueue(Gate& draining) : m_draining(draining) {}
        ~DrainingQueue() override { m_draining.open(); }
        void Enqueue(confixcpp::TaskHandle task) override { m_threads.Enqueue(std::move(task)); }

    private:
        Gate& m_draining;
        confixcpp::ThreadedTaskQueue<2> m_threads;
    };
    Gate draining;
    Gate release;
    TaskCounts late;
    TaskCounts holding;
    auto queue =
        std::make_unique<confixcpp::AutoTaskQueue>(std::make_unique<DrainingQueue>(draining));
    confixcpp::AutoTaskQueue& front = *queue;
    queue->Enqueue(countingTask(holding, [&] {
        EXPECT_TRUE(release.waitOpen());
        front.Enqueue(countingTask(late));
    }));
    std::thread destroyer([&] { queue.reset(); });
    EXPECT_TRUE(draining.waitOpen());
    release.open();
    qvtest::joinWithin(destroyer, "the destruction of the queue");
    EXPECT_EQ(holding.runs.value(), 1);
    EXPECT_EQ(late.runs.value(), 0);
    EXPECT_EQ(late.live(), 0);
}

// Producers on three threads keep enqueuing while Stop runs: each has had tasks taken before Stop
// and goes on until one of its tasks is dropped, so they truly overlap Stop. Every task taken ran
// (each queue level copies it once), the rest were dropped unrun, and nothing is left behind.
TEST(AutoTaskQueueTest, ProducersOnManyThreadsAndStopMeetSafely)
{
    constexpr int kProducers = 3;
    constexpr int kTakenBeforeStop = 50;
    confixcpp::AutoTaskQueue queue(std::make_unique<confixcpp::ThreadedTaskQueue<2>>());
    TaskCounts counts[kProducers];
    std::atomic<bool> dropped[kProducers] = {};
    threadtest::WaitableCount ready; // producers that have had their tasks taken
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            const auto deadline = std::chrono::steady_clock::now() + kDeadline;
            for (int taken = 0; std::chrono::steady_clock::now() < deadline;) {
                // Only this thread copies its tasks: the count tells whether this one got in.
                const int before = counts[p].clones;
                queue.Enqueue(countingTask(counts[p]));
                if (counts[p].clones == before) {
                    dropped[p] = true;
                    return;
                }
                if (++taken == kTakenBeforeStop) ready.add();
            }
        });
    }
    EXPECT_TRUE(ready.waitFor(kProducers)) << "the producers never got going";
    qvtest::finishesWithin([&] { queue.Stop(); }, "Stop while producers enqueue");
    qvtest::joinWithin(producers, "the producers");

    for (int p = 0; p < kProducers; ++p) {
        EXPECT_TRUE(dropped[p]) << "producer " << p << " never met the stopped queue";
        EXPECT_GE(counts[p].runs.value(), kTakenBeforeStop) << p;
        EXPECT_EQ(counts[p].runs.value() * 2, counts[p].clones) << p;
        EXPECT_EQ(counts[p].live(), 0) << p;
    }
}

} // namespace
} // namespace cachetest
