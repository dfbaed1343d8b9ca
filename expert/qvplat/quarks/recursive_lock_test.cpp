#include "qvplat/quarks/recursive_lock.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// Long enough never to run out on a working system, short enough that a fault fails the test.
constexpr std::chrono::seconds kDeadline{60};

// Waits for a thread's signal. When it does not come the thread can never be joined, and the
// program ends instead of hanging.
template <typename T> void awaitOrEnd(std::future<T>& signal, const char* what)
{
    if (signal.wait_for(kDeadline) == std::future_status::ready) return;
    ADD_FAILURE() << what;
    std::fflush(stdout);
    std::abort();
}

// Whether another thread could take the lock right now.
bool freeForOtherThreads(quarks::tRecursiveLock& lock)
{
    bool taken = false;
    std::thread other([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    });
    qvtest::joinWithin(other, "a try of the lock on another thread");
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
    qvtest::finishesWithin(
        [&] {
            first.join();
            second.join();
        },
        "the two threads counting under the lock");
    EXPECT_EQ(counter, 2 * kRounds);
}

// The other thread tries while the lock is held and is refused; it then waits in lock() and gets
// in only after the holder's release.
TEST(RecursiveLockTest, AWaitingThreadGetsTheLockOnceItIsReleased)
{
    quarks::tRecursiveLock lock;
    std::atomic<bool> released{false};
    std::atomic<bool> enteredWhileHeld{false};
    std::promise<bool> triedPromise; // whether its try took the lock
    std::promise<void> enteredPromise;
    std::future<bool> tried = triedPromise.get_future();
    std::future<void> entered = enteredPromise.get_future();
    std::thread waiter;
    {
        const std::lock_guard<quarks::tRecursiveLock> hold(lock);
        waiter = std::thread([&] {
            const bool took = lock.try_lock();
            if (took) lock.unlock();
            triedPromise.set_value(took);
            const std::lock_guard<quarks::tRecursiveLock> mine(lock);
            enteredWhileHeld = !released;
            enteredPromise.set_value();
        });
        awaitOrEnd(tried, "the other thread never tried the lock");
        EXPECT_FALSE(tried.get()) << "another thread took a lock that is held";
        // It goes on to wait in lock(): watched while the holder gives it every chance to run, it
        // does not get in.
        for (int look = 0; look < 10000; ++look) {
            if (entered.wait_for(std::chrono::seconds(0)) == std::future_status::ready) break;
            std::this_thread::yield();
        }
        released = true;
    }
    awaitOrEnd(entered, "the waiting thread never got the released lock");
    waiter.join();
    EXPECT_FALSE(enteredWhileHeld.load()) << "the waiting thread got in before the release";
}

} // namespace
