/*
 * Checks how a two-thread work queue names its workers and how it orders, chains, drains and
 * refuses items. Items write each run to a shared log and then raise a count, and the test thread
 * waits on that count before it reads the log. Tests that need a fixed order first park one or
 * both workers on gates, so that later posts stay queued or go to a single thread. Destroying the
 * queue joins its workers, which makes the run counts final.
 */
#include "qvplat/protons/thread/work_queue.h"

#include "qvplat/protons/thread/thread_test_support.h"
#include "qvplat/protons/thread/work_item_wrapper.h"
#include "status/platform_codes.h"

#include <failing_allocator.h>
#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQVPLAT000;
using threadtest::WaitableCount;

using tQueue = tWorkQueue<tFastMutex, 2>;

struct RunRecord {
    int item;
    uint32_t threadId;
    // How often the item had been taken off the queue when it logged its run: 1 for a posted item,
    // 0 for one reached only as another item's answer.
    int dequeuesBeforeRun;
};

class RunLog {
public:
    void add(const RunRecord& record)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_records.push_back(record);
    }

    std::vector<RunRecord> records()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_records;
    }

    std::vector<int> items()
    {
        std::vector<int> ids;
        for (const RunRecord& record : records())
            ids.push_back(record.item);
        return ids;
    }

private:
    std::mutex m_lock;
    std::vector<RunRecord> m_records;
};

// A work item that runs an optional action, logs its run and raises a shared count; it answers
// the node it was given as its successor.
class RecordingItem : public tWorkItemWrapper {
public:
    RecordingItem(int id, RunLog& log, WaitableCount& ran, std::function<void()> action,
                  tWorkItem* next)
        : m_id(id), m_log(log), m_ran(ran), m_action(std::move(action)), m_next(next)
    {
    }

    tWorkItem* run() noexcept override
    {
        runs.fetch_add(1);
        if (m_action) m_action();
        // Logged before the count is raised, so that a test woken by the count finds the record in
        // the log.
        m_log.add({m_id, quarks::currentThreadId(), dequeues.load()});
        m_ran.add();
        return m_next;
    }

    void onDequeue() noexcept override { dequeues.fetch_add(1); }

    std::atomic<int> runs = 0;
    std::atomic<int> dequeues = 0;

private:
    int m_id;
    RunLog& m_log;
    WaitableCount& m_ran;
    std::function<void()> m_action;
    tWorkItem* m_next;
};

class WorkQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        queue.emplace(mutex, status);
        ASSERT_EQ(status.code, 0);
        ASSERT_TRUE(queue->isStarted());
    }

    // Drains and stops the queue before the items go away.
    ~WorkQueueTest() override
    {
        // Gates come first: the queue's destructor waits for its workers, and one still held would
        // stay until its gate's 60-second deadline. Opening a gate twice does no harm, as waiters
        // ask for at least 1.
        releaseWorkers();
        queue.reset();
    }

    // Lets every held worker go.
    void releaseWorkers()
    {
        for (WaitableCount& gate : gates)
            gate.add();
    }

    RecordingItem& makeItem(int id, std::function<void()> action = {}, tWorkItem* next = nullptr)
    {
        // A deque does not move its elements when it grows at the end, so nodes already posted
        // stay where the queue's links point.
        return items.emplace_back(id, log, ran, std::move(action), next);
    }

    // Keeps count workers of q busy, each until its gate opens; returns once all are held.
    template <typename tQueueType> void holdWorkers(tQueueType& q, int count)
    {
        // A fresh count for each call, so that earlier blockers are not counted again. There must
        // be count free workers, since a held one takes no second blocker while its gate is shut.
        WaitableCount& entered = counts.emplace_back();
        for (int i = 0; i < count; ++i) {
            WaitableCount& gate = gates.emplace_back();
            RecordingItem& blocker = makeItem(kBlocker, [&entered, &gate] {
                entered.add();
                gate.waitFor(1);
            });
            ASSERT_TRUE(q.postItem(blocker.workItem()));
        }
        ASSERT_TRUE(entered.waitFor(count));
    }

    static constexpr int kBlocker = -1;

    // Declared so that destruction in reverse order removes the items before the log, counts and
    // gates they refer to, and the queue before the lock it points to.
    std::deque<WaitableCount> gates;
    std::deque<WaitableCount> counts;
    RunLog log;
    WaitableCount ran;
    std::deque<RecordingItem> items;
    tFastMutex mutex;
    qverr::tPlatStatus status;
    std::optional<tQueue> queue;
};

TEST_F(WorkQueueTest, WorkerThreadsCarryTheWorkersName)
{
    // Each item waits for the other, so the two run on different workers.
    WaitableCount entered;
    std::mutex namesLock;
    std::vector<std::optional<std::string>> names;
    for (int i = 0; i < 2; ++i) {
        RecordingItem& item = makeItem(i, [&] {
            entered.add();
            entered.waitFor(2);
            std::lock_guard<std::mutex> hold(namesLock);
            names.push_back(threadtest::currentThreadName());
        });
        ASSERT_TRUE(queue->postItem(item.workItem()));
    }
    ASSERT_TRUE(ran.waitFor(2));
    const std::vector<RunRecord> runs = log.records();
    EXPECT_NE(runs[0].threadId, runs[1].threadId);

    std::lock_guard<std::mutex> hold(namesLock);
    ASSERT_EQ(names.size(), 2u);
    // The name has 16 characters, so where the platform keeps 15 the check also accepts
    // "qvkylcfe::Worke".
    for (const std::optional<std::string>& name : names)
        threadtest::expectThreadName(name, "qvkylcfe::Worker");
}

TEST_F(WorkQueueTest, PostingAQueuedItemAgainLeavesItWhereItIs)
{
    // With both workers held nothing leaves the list, so first is still linked when it is posted
    // again.
    holdWorkers(*queue, 2);
    RecordingItem& first = makeItem(1);
    RecordingItem& second = makeItem(2);
    ASSERT_TRUE(queue->postItem(first.workItem()));
    ASSERT_TRUE(queue->postItem(second.workItem()));
    ASSERT_TRUE(queue->postItem(first.workItem()));
    EXPECT_TRUE(first.workItem().isLinked());

    gates[0].add(); // one worker serves the list alone, in its order
    // Three runs: the released blocker, which logs -1 and raises ran like any item, then 1 and 2.
    // Had the repeated post moved first to the tail, the log would read -1, 2, 1.
    ASSERT_TRUE(ran.waitFor(3));
    EXPECT_EQ(log.items(), (std::vector<int>{kBlocker, 1, 2}));
    releaseWorkers();
    queue.reset();
    EXPECT_EQ(first.runs.load(), 1);
    EXPECT_EQ(second.runs.load(), 1);
}

TEST_F(WorkQueueTest, OneFreeWorkerRunsItemsInPostingOrder)
{
    holdWorkers(*queue, 1);
    std::vector<int> posted;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(queue->postItem(makeItem(i).workItem()));
        posted.push_back(i);
    }
    // The blocker is still held and has not raised ran, so 20 stands for the posted items alone.
    ASSERT_TRUE(ran.waitFor(20));
    EXPECT_EQ(log.items(), posted);
}

TEST_F(WorkQueueTest, AnAnsweredNodeRunsOnTheSameThreadBeforeTheNextQueuedItem)
{
    // With two free workers, items 1 and 3 could run side by side and the order of the log would
    // vary.
    holdWorkers(*queue, 1);
    RecordingItem& answered = makeItem(2);
    RecordingItem& first = makeItem(1, {}, &answered.workItem());
    RecordingItem& next = makeItem(3);
    ASSERT_TRUE(queue->postItem(first.workItem()));
    ASSERT_TRUE(queue->postItem(next.workItem()));
    ASSERT_TRUE(ran.waitFor(3));

    const std::vector<RunRecord> runs = log.records();
    EXPECT_EQ(log.items(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(runs[1].threadId, runs[0].threadId);
    // The answered node comes from run() and not from the list, so takeFirst does not call its
    // dequeue hook.
    EXPECT_EQ(runs[1].dequeuesBeforeRun, 0) << "an answered node is not taken off the queue";
    EXPECT_EQ(runs[0].dequeuesBeforeRun, 1);
}

// Tells a test when the work queue's lock is released, so that it can let workers go only after
// the destructor has asked them to stop.
class ObservedMutex {
public:
    void lock() noexcept { m_lock.lock(); }
    bool try_lock() noexcept { return m_lock.try_lock(); }
    void unlock() noexcept
    {
        m_lock.unlock();
        // Counted after the unlock, so that a thread woken by the count does not find the lock
        // still held by this call.
        releases.add();
    }

    WaitableCount releases;

private:
    tFastMutex m_lock;
};

TEST_F(WorkQueueTest, DestroyingTheQueueRunsEveryQueuedItemBeforeItsThreadsEnd)
{
    ObservedMutex observed;
    std::optional<tWorkQueue<ObservedMutex, 2>> draining(std::in_place, observed, status);
    ASSERT_EQ(status.code, 0);
    holdWorkers(*draining, 2);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(draining->postItem(makeItem(i).workItem()));

    // Both workers are held, so the next release of the lock is the destructor's, after it has set
    // the stop requests.
    const int releasesBefore = observed.releases.value();
    uint32_t destroyerId = 0;
    // On a thread of its own, because the reset blocks until the workers have left, and they
    // cannot leave before this thread opens their gates.
    std::thread destroyer([&] {
        destroyerId = quarks::currentThreadId();
        draining.reset();
    });
    // Kept for later rather than asserted at once: leaving the test here would destroy a joinable
    // std::thread, which ends the program.
    const bool stopRequested = observed.releases.waitFor(releasesBefore + 1);
    releaseWorkers();
    qvtest::joinWithin(destroyer, "the destruction of the draining queue");
    ASSERT_TRUE(stopRequested);

    // The 2 blockers and the 50 items.
    EXPECT_EQ(ran.value(), 52);
    for (const RecordingItem& item : items)
        EXPECT_EQ(item.runs.load(), 1);
    // Once all workers have left, the destroying thread itself runs what is still listed, which
    // should be just the last worker's join item, and that one logs nothing. Its id in the log
    // would mean that a queued item was left behind.
    for (const RunRecord& run : log.records())
        EXPECT_NE(run.threadId, destroyerId)
            << "item " << run.item << " ran after the workers left";
}

TEST_F(WorkQueueTest, ItemsPostedFromSeveralThreadsAllRunExactlyOnce)
{
    constexpr int kProducers = 4;
    constexpr int kItemsEach = 250;
    // Made up front by one thread, since growing the deque from several producers would be a data
    // race. Each producer then posts its own block, for example 500 to 749 for p = 2.
    for (int i = 0; i < kProducers * kItemsEach; ++i)
        makeItem(i);

    std::vector<std::thread> producers;
    std::atomic<bool> allPosted = true;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int i = p * kItemsEach; i < (p + 1) * kItemsEach; ++i)
                if (!queue->postItem(items[std::size_t(i)].workItem())) allPosted = false;
        });
    qvtest::joinWithin(producers, "the producers");
    ASSERT_TRUE(allPosted.load());
    // Waited for before the reset, so that the running pool has to serve all 1000 items and none
    // is left to the drain in the destructor.
    ASSERT_TRUE(ran.waitFor(kProducers * kItemsEach));
    queue.reset();

    std::set<uint32_t> threads;
    for (const RunRecord& run : log.records()) {
        EXPECT_EQ(run.dequeuesBeforeRun, 1) << "item " << run.item;
        threads.insert(run.threadId);
    }
    EXPECT_LE(threads.size(), 2u);
    for (const RecordingItem& item : items)
        EXPECT_EQ(item.runs.load(), 1);
}

// Owns itself once posted and destroys itself as it runs, as queued tasks do.
class SelfDestroyingItem : public tWorkItemWrapper {
public:
    explicit SelfDestroyingItem(WaitableCount& ran) : m_ran(ran) {}

    tWorkItem* run() noexcept override
    {
        std::unique_ptr<SelfDestroyingItem> self(this);
        m_ran.add();
        return nullptr;
    }

private:
    WaitableCount& m_ran;
};

TEST_F(WorkQueueTest, AnItemMayDestroyItselfAsItRuns)
{
    for (int i = 0; i < 100; ++i) {
        auto item = std::make_unique<SelfDestroyingItem>(ran);
        ASSERT_TRUE(queue->postItem(item->workItem()));
        // The item may already be destroyed here; release() gives up the pointer without touching
        // the object. Until the post has succeeded the unique_ptr owns the item, so a refused one
        // is still deleted.
        item.release(); // the item owns itself now
    }
    ASSERT_TRUE(ran.waitFor(100));
}

TEST(WorkQueue, StartsNoThreadWhenTheStatusAlreadyHoldsAnError)
{
    tFastMutex mutex;
    qverr::tPlatStatus status;
    QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
    tQueue queue(mutex, status);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
    EXPECT_FALSE(queue.isStarted());

    tWorkItem item(+[](tWorkItem*) noexcept -> tWorkItem* { return nullptr; });
    EXPECT_FALSE(queue.postItem(item));
    EXPECT_FALSE(item.isLinked());
}

TEST(WorkQueue, AFailedStartLeavesTheQueueNotStartedAndItsThreadsJoined)
{
    // Whatever step of the start runs out of memory, the queue is either serving or not started,
    // and its destruction returns.
    WaitableCount ran;
    tWorkItem item(
        +[](tWorkItem* self) noexcept -> tWorkItem* {
            static_cast<WaitableCount*>(self->context)->add();
            return nullptr;
        },
        &ran);
    int32_t code = 0;
    bool started = false;
    bool itemRan = false;
    int runs = 0;
    qvtest::forEachAllocationFailure(
        [&] {
            tFastMutex mutex;
            qverr::tPlatStatus status;
            tQueue queue(mutex, status);
            code = status.code;
            started = queue.isStarted();
            itemRan = false;
            // ran keeps its total across the rounds, so each wait is for the number of rounds that
            // served so far: 1 for the first, 2 for the second.
            if (started && queue.postItem(item)) itemRan = ran.waitFor(++runs);
        },
        [&](bool refused) {
            EXPECT_TRUE(code == 0 || code == qverr::kPlatErrSystemCall) << code;
            EXPECT_EQ(started, code == 0);
            EXPECT_TRUE(!started || itemRan) << "a started queue serves";
            EXPECT_TRUE(refused || code == 0) << code;
        });
}

} // namespace
