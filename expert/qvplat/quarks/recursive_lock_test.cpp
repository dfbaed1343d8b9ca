#include "qvplat/quarks/recursive_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// Whether another thread could take the lock right now.
bool freeForOtherThreads(quarks::tRecursiveLock& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    });
    other.join();
    return taken;
}

TEST(RecursiveLockTest, TheHolderEntersAgainAndOthersWaitUntilTheLastRelease)
{
    quarks::tRecursiveLock lock;
    {
        const std::lock_guard<quarks::tRecursiveLock> outer(lock);
        {
            const std::lock_guard<quarks::tRecursiveLock> inner(lock);
            ASSERT_TRUE(lock.try_lock());
            lock.unlock();
        }
        // Released twice of three times: still held.
        EXPECT_FALSE(freeForOtherThreads(lock));
    }
    EXPECT_TRUE(freeForOtherThreads(lock));
}

TEST(RecursiveLockTest, KeepsThreadsOutOfEachOthersUpdates)
{
    quarks::tRecursiveLock lock;
    long counter = 0; // deliberately not atomic: the lock alone keeps it consistent
    constexpr long kRounds = 100000;
    auto work = [&] {
        for (long i = 0; i < kRounds; ++i) {
            const std::lock_guard<quarks::tRecursiveLock> hold(lock);
            const std::lock_guard<quarks::tRecursiveLock> again(lock);
            ++counter;
        }
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(counter, 2 * kRounds);
}

TEST(RecursiveLockTest, AWaitingThreadGetsTheLockOnceItIsReleased)
{
    quarks::tRecursiveLock lock;
    std::atomic<bool> entered{false};
    std::thread waiter;
    {
        const std::lock_guard<quarks::tRecursiveLock> hold(lock);
        waiter = std::thread([&] {
            const std::lock_guard<quarks::tRecursiveLock> mine(lock);
            entered = true;
        });
        EXPECT_FALSE(entered.load());
    }
    waiter.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
