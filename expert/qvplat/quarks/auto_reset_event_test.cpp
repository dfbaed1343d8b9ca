/*
 * Checks that an auto-reset event times out when not signalled, keeps a signal until one wait
 * takes it, merges repeated signals into one and wakes a single waiter per signal. A wait of 0
 * milliseconds serves as a probe of the state, and it uses up a signal that it finds.
 */
#include "qvplat/quarks/auto_reset_event.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using tWaitResult = quarks::tAutoResetEvent::tWaitResult;

namespace {

TEST(AutoResetEventTest, AWaitOnAnEventNobodySignalsTimesOut)
{
    quarks::tAutoResetEvent event;
    ASSERT_TRUE(event.valid());
    EXPECT_EQ(event.wait(0), tWaitResult::timedOut);
    EXPECT_EQ(event.wait(20), tWaitResult::timedOut);
}

TEST(AutoResetEventTest, ASignalReleasesOneWaitAndResetsItself)
{
    quarks::tAutoResetEvent event;
    event.signal();
    // The signal came before any wait and is kept for this one, which resets the event.
    EXPECT_EQ(event.wait(0), tWaitResult::signalled);
    EXPECT_EQ(event.wait(0), tWaitResult::timedOut);

    // Signals are not counted: two before a wait release it once.
    event.signal();
    event.signal();
    qvtest::finishesWithin(
        [&] { EXPECT_EQ(event.wait(quarks::tAutoResetEvent::kInfinite), tWaitResult::signalled); },
        "a wait without a time limit on a signalled event");
    EXPECT_EQ(event.wait(0), tWaitResult::timedOut);
}

// Counts the waiters an event has released.
class WaiterCount {
public:
    void released()
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // Waits (with a generous deadline) until count waiters have been released.
    bool reaches(int count)
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        return m_changed.wait_for(hold, std::chrono::seconds(60), [&] { return m_count >= count; });
    }
    int count()
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

TEST(AutoResetEventTest, ASignalWakesExactlyOneOfTwoWaiters)
{
    quarks::tAutoResetEvent event;
    WaiterCount count;
    auto waiter = [&] {
        if (event.wait(quarks::tAutoResetEvent::kInfinite) == tWaitResult::signalled)
            count.released();
    };
    std::thread first(waiter);
    std::thread second(waiter);

    // Neither thread need be waiting yet: the event holds the signal for whichever waits first.
    event.signal();
    EXPECT_TRUE(count.reaches(1));
    // The released waiter took the signal: it is not there for anyone else.
    EXPECT_EQ(event.wait(0), tWaitResult::timedOut);
    EXPECT_EQ(count.count(), 1);

    // Sent only after the first signal was seen to be taken. Two signals in a row could merge into
    // one, and the second waiter, which has no time limit, would then not return.
    event.signal();
    EXPECT_TRUE(count.reaches(2));
    qvtest::finishesWithin(
        [&] {
            first.join();
            second.join();
        },
        "the two waiters");
    EXPECT_EQ(count.count(), 2);
}

} // namespace
