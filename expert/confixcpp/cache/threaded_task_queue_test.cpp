/*
 * Drives a real queue of two threads and checks start order, failing tasks, thread names, shutdown
 * and failed allocations. Most tests keep the queue in an inner block: its destructor runs what is
 * still queued and joins the threads, so the results after the block are final. Counters, locks
 * and gates are declared before the queue because its tasks refer to them until that join.
 */
#include "confixcpp/cache/threaded_task_queue.h"

#include "cache_test_support.h"
#include "confixcpp/exceptions.h"

#include <failing_allocator.h>

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace cachetest {
namespace {

TEST(ThreadedTaskQueueTest, TasksStartInTheOrderTheyWereQueued)
{
    // Each task notes its start and then waits, so with two threads the third can only start
    // once one of the first two has ended.
    std::mutex lock;
    std::vector<int> started;
    threadtest::WaitableCount startCount;
    Gate release;
    TaskCounts counts;
    {
        confixcpp::ThreadedTaskQueue<2> queue;
        for (int id = 1; id <= 3; ++id) {
            queue.Enqueue(countingTask(counts, [&, id] {
                {
                    // Two pool threads can be here at once, and the vector has no locking of its
                    // own.
                    std::lock_guard<std::mutex> hold(lock);
                    started.push_back(id);
                }
                // Counted after the push, so once the count reaches 2 both ids are already in the
                // vector.
                startCount.add();
                EXPECT_TRUE(release.waitOpen());
            }));
        }
        ASSERT_TRUE(startCount.waitFor(2));
        {
            std::lock_guard<std::mutex> hold(lock);
            // Compared as a set, since tasks 1 and 2 start in order but either may take the lock
            // first.
            EXPECT_EQ(std::set<int>(started.begin(), started.end()), (std::set<int>{1, 2}));
        }
        release.open();
    }
    // No lock is needed here, as the threads that wrote the vector have been joined.
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[2], 3);
}

TEST(ThreadedTaskQueueTest, AFailingTaskDoesNotStopTheNextOne)
{
    TaskCounts counts;
    TaskCounts after;
    confixcpp::ThreadedTaskQueue<2> queue;
    queue.Enqueue(countingTask(counts, [] { CONFIXCPP_THROW(confixcpp::FailException); }));
    queue.Enqueue(countingTask(counts, [] { throw std::runtime_error("broken"); }));
    queue.Enqueue(countingTask(counts, [] { throw static_cast<long>(E_FAIL); }));
    queue.Enqueue(countingTask(counts, [] { throw 7; }));
    queue.Enqueue(countingTask(after));
    // The queue is still alive here, so the test has to wait for the last task instead of relying
    // on the destructor.
    EXPECT_TRUE(after.runs.waitFor(1));
    // A task that throws adds nothing to runs, so this holds even if one of them is still being
    // executed.
    EXPECT_EQ(counts.runs.value(), 0);
}

TEST(ThreadedTaskQueueTest, TasksRunOnThePoolsNamedThreads)
{
    std::mutex lock;
    std::vector<std::optional<std::string>> names;
    TaskCounts counts;
    {
        confixcpp::ThreadedTaskQueue<2> queue;
        for (int i = 0; i < 4; ++i) {
            queue.Enqueue(countingTask(counts, [&] {
                std::lock_guard<std::mutex> hold(lock);
                names.push_back(threadtest::currentThreadName());
            }));
        }
    }
    ASSERT_EQ(names.size(), 4u);
    for (const std::optional<std::string>& name : names)
        threadtest::expectThreadName(name, "qvkylcfe::Worker");
}

TEST(ThreadedTaskQueueTest, DestroyingTheQueueRunsEveryQueuedTaskFirst)
{
    TaskCounts counts;
    Gate release;
    {
        confixcpp::ThreadedTaskQueue<2> queue;
        // Both threads are held while the rest piles up.
        for (int i = 0; i < 2; ++i)
            queue.Enqueue(countingTask(counts, [&] { EXPECT_TRUE(release.waitOpen()); }));
        for (int i = 0; i < 200; ++i)
            queue.Enqueue(countingTask(counts));
        // Must come before the block ends: the destructor joins the two threads, which are still
        // waiting at the gate.
        release.open();
    }
    // The 2 held tasks and the 200 queued behind them.
    EXPECT_EQ(counts.runs.value(), 202);
    EXPECT_EQ(counts.live(), 0);
}

TEST(ThreadedTaskQueueTest, AnEmptyHandleRunsAsTheNullTask)
{
    TaskCounts counts;
    {
        confixcpp::ThreadedTaskQueue<2> queue;
        queue.Enqueue(confixcpp::TaskHandle());
        queue.Enqueue(countingTask(counts));
    }
    EXPECT_EQ(counts.runs.value(), 1);
}

TEST(ThreadedTaskQueueTest, AnEnqueueThatRunsOutOfMemoryQueuesNothingAndLeaksNothing)
{
    TaskCounts counts;
    int queued = 0;
    {
        confixcpp::ThreadedTaskQueue<2> queue;
        qvtest::forEachAllocationFailure(
            [&] {
                try {
                    queue.Enqueue(countingTask(counts));
                    // Reached when Enqueue did not throw, so it counts the tasks the queue
                    // accepted.
                    ++queued;
                } catch (const std::bad_alloc&) {
                }
            },
            [&](bool) {});
    }
    // Equal counts mean that each accepted task ran and that no refused one was left in the queue.
    EXPECT_EQ(counts.runs.value(), queued);
    EXPECT_EQ(counts.live(), 0);
}

} // namespace
} // namespace cachetest
