#include "qvplat/quarks/thread.h"

#include "qvplat/quarks/auto_reset_event.h"
#include "qvplat/quarks/process_threads.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// One minute, so that a slow machine does not fail a test, while a lost signal still ends the
// wait.
constexpr uint32_t kGenerousMs = 60000;

// What a thread saw of itself, once its creator had named it.
struct tObservation {
    // Must be signalled only after the name is set, because the thread reads its name as soon as
    // this wait ends.
    quarks::tAutoResetEvent named;
    // Signalled as the last act of observe, for a creator that no longer has a handle to wait on.
    quarks::tAutoResetEvent finished;
    uint32_t id = 0;
    bool nameKnown = false;
    char name[64] = {};
    bool shortNameKnown = false;
    // Room for four bytes and the NUL, shorter than every name the tests set, so reading into it
    // has to cut.
    char shortName[5] = {};
    bool emptyBufferRefused = false;
};

// If the wait for named times out or fails, the three flags stay false and finished is signalled
// all the same, so the creator is not left waiting.
void observe(void* context)
{
    auto& seen = *static_cast<tObservation*>(context);
    seen.id = quarks::currentThreadId();
    if (seen.named.wait(kGenerousMs) == quarks::tAutoResetEvent::tWaitResult::signalled) {
        seen.nameKnown = quarks::currentThreadName(seen.name, sizeof seen.name);
        seen.shortNameKnown = quarks::currentThreadName(seen.shortName, sizeof seen.shortName);
        char none = 'x';
        // With size 0 there is no room even for the NUL, so the call must answer false and leave
        // the byte untouched.
        seen.emptyBufferRefused = !quarks::currentThreadName(&none, 0) && none == 'x';
    }
    seen.finished.signal();
}

// Waits for a thread that is about to end, under the watchdog.
void waitForItsEnd(quarks::tThreadHandle handle)
{
    qvtest::finishesWithin([&] { quarks::waitForThread(handle); }, "waitForThread");
}

TEST(ThreadTest, RunsTheRoutineOnANewThreadAndWaitsForItsEnd)
{
    tObservation seen;
    uint32_t id = 0;
    const quarks::tThreadHandle handle = quarks::createThread(observe, &seen, id);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(id, 0u);
    seen.named.signal();
    waitForItsEnd(handle);
    // A thread that has ended can be waited for again.
    waitForItsEnd(handle);
    quarks::closeThreadHandle(handle);
    EXPECT_EQ(seen.id, id);
    EXPECT_NE(seen.id, quarks::currentThreadId());
}

TEST(ThreadTest, AThreadWhoseHandleIsClosedRunsOn)
{
    tObservation seen;
    uint32_t id = 0;
    const quarks::tThreadHandle handle = quarks::createThread(observe, &seen, id);
    ASSERT_NE(handle, nullptr);
    // The thread cannot have got past its wait for named yet, so whatever it does afterwards
    // happens without an open handle.
    quarks::closeThreadHandle(handle);
    seen.named.signal();
    EXPECT_EQ(seen.finished.wait(kGenerousMs), quarks::tAutoResetEvent::tWaitResult::signalled);
    EXPECT_EQ(seen.id, id);
}

TEST(ThreadTest, NewThreadsRunAtNormalPriority)
{
    tObservation seen;
    uint32_t id = 0;
    const quarks::tThreadHandle handle = quarks::createThread(observe, &seen, id);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(quarks::threadPriority(handle), quarks::kThreadPriorityNormal);
    EXPECT_TRUE(quarks::setThreadPriority(handle, quarks::kThreadPriorityNormal));
    EXPECT_EQ(quarks::threadPriority(handle), quarks::kThreadPriorityNormal);
    seen.named.signal();
    waitForItsEnd(handle);
    quarks::closeThreadHandle(handle);

    EXPECT_EQ(quarks::threadPriority(nullptr), quarks::kThreadPriorityError);
    EXPECT_FALSE(quarks::setThreadPriority(nullptr, quarks::kThreadPriorityNormal));
}

// The count of a thread that was waited for may lag a moment behind on some systems, so the test
// looks again until a deadline.
TEST(ThreadTest, TheProcessCountsAThreadFromItsStartToItsEndAlsoByItsName)
{
    const std::size_t before = quarks::countProcessThreads();
    ASSERT_GT(before, 0u);
    EXPECT_EQ(quarks::countProcessThreads("qvcounted"), 0u);
    tObservation seen;
    uint32_t id = 0;
    const quarks::tThreadHandle handle = quarks::createThread(observe, &seen, id);
    ASSERT_NE(handle, nullptr);
    quarks::setThreadName(handle, id, "qvcounted-thread");
    EXPECT_GE(quarks::countProcessThreads(), before + 1);
    EXPECT_EQ(quarks::countProcessThreads("qvcounted"), 1u);
    EXPECT_EQ(quarks::countProcessThreads("qvcounted-thread-and-more"), 0u);
    seen.named.signal();
    waitForItsEnd(handle);
    quarks::closeThreadHandle(handle);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (quarks::countProcessThreads("qvcounted") > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(quarks::countProcessThreads("qvcounted"), 0u);
}

TEST(ThreadTest, AThreadSeesTheNameItsCreatorGaveIt)
{
    // Where names are limited to 15 bytes the platform keeps the beginning, whole characters
    // only ("ä" takes two bytes).
    struct Case {
        std::string name;
        std::string limited;
    };
    const Case kNames[] = {
        {"qvkylcfe", "qvkylcfe"},
        {"qvkylcfe::Worker", "qvkylcfe::Worke"},
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
         "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"},
    };
    for (const Case& c : kNames) {
        tObservation seen;
        uint32_t id = 0;
        const quarks::tThreadHandle handle = quarks::createThread(observe, &seen, id);
        ASSERT_NE(handle, nullptr);
        quarks::setThreadName(handle, id, c.name.c_str());
        seen.named.signal();
        waitForItsEnd(handle);
        quarks::closeThreadHandle(handle);

        ASSERT_TRUE(seen.nameKnown) << c.name;
        const std::string reported = seen.name;
        EXPECT_TRUE(reported == c.name || reported == c.limited) << reported;
        // A buffer too small for the name gets its beginning, whole characters, NUL-terminated.
        ASSERT_TRUE(seen.shortNameKnown);
        EXPECT_EQ(std::string(seen.shortName), reported.substr(0, 4));
        EXPECT_TRUE(seen.emptyBufferRefused);
    }
}

} // namespace
