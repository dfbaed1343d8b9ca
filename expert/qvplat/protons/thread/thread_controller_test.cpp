#include "qvplat/protons/thread/thread_controller.h"

#include "qvplat/protons/thread/thread_test_support.h"
#include "status/platform_codes.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQVPLAT000;
using threadtest::WaitableCount;

// A thread body that reports each run, then waits until the test has released that many runs.
// It reads its name only after the release, which the test gives once start has returned and the
// name has been set.
class GatedThread : public iThread {
public:
    void run() noexcept override
    {
        int run = 0;
        {
            // The lock is dropped before the wait below, so that threadIdOfRun can take it while
            // the body stands at the gate.
            std::lock_guard<std::mutex> hold(m_lock);
            m_threadIds.push_back(quarks::currentThreadId());
            // Counts from 1: the first run waits for one release and the second for two, so the
            // release given to the first does not let the second through.
            run = int(m_threadIds.size());
        }
        started.add();
        // Gives up after kDeadline, so a join still ends when a test never raises release.
        release.waitFor(run);
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_names.push_back(threadtest::currentThreadName());
        }
        // Raised after the name is stored, so a test that has waited for it finds nameOfRun filled
        // in.
        finished.add();
    }

    // Takes an index from 0, unlike the counts; 0 stands for a run that has not begun.
    uint32_t threadIdOfRun(std::size_t run)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return run < m_threadIds.size() ? m_threadIds[run] : 0;
    }

    std::optional<std::string> nameOfRun(std::size_t run)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return run < m_names.size() ? m_names[run] : std::nullopt;
    }

    WaitableCount started;
    WaitableCount release;
    WaitableCount finished;

private:
    std::mutex m_lock;
    std::vector<uint32_t> m_threadIds;
    std::vector<std::optional<std::string>> m_names;
};

// The record has no comparison of its own, so every field is compared here.
bool sameRecord(const tThreadRecord& a, const tThreadRecord& b)
{
    return a.threadId == b.threadId && a.context == b.context && a.entry == b.entry &&
           a.handle == b.handle && a.running == b.running && a.started == b.started;
}

TEST(ThreadController, RunsTheBodyOnAThreadNamedQvkylcfe)
{
    GatedThread body;
    tThreadController controller;
    qverr::tPlatStatus status;
    controller.start(body, status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(controller.threadRecord().running);
    ASSERT_TRUE(body.started.waitFor(1));
    EXPECT_EQ(controller.threadRecord().threadId, body.threadIdOfRun(0));

    body.release.add();
    ASSERT_TRUE(body.finished.waitFor(1));
    qvtest::finishesWithin([&] { controller.join(); }, "the join of the ended thread");
    EXPECT_FALSE(controller.threadRecord().running);
    EXPECT_TRUE(controller.threadRecord().started);

    threadtest::expectThreadName(body.nameOfRun(0), "qvkylcfe");
}

TEST(ThreadController, StartBeforeTheThreadIsJoinedReportsThreadRunningAndChangesNothing)
{
    GatedThread body;
    tThreadController controller;
    qverr::tPlatStatus status;
    controller.start(body, status);
    ASSERT_EQ(status.code, 0);
    ASSERT_TRUE(body.started.waitFor(1));
    const tThreadRecord before = controller.threadRecord();

    auto expectRefused = [&](const char* phase) {
        qverr::tPlatStatus second;
        controller.start(body, second);
        EXPECT_EQ(second.code, qverr::kPlatErrThreadRunning) << phase;
        EXPECT_TRUE(sameRecord(controller.threadRecord(), before)) << phase;
    };
    expectRefused("while the body runs");
    body.release.add();
    ASSERT_TRUE(body.finished.waitFor(1));
    expectRefused("after the body ended, before the join");

    qvtest::finishesWithin([&] { controller.join(); }, "the join of the ended thread");
    EXPECT_EQ(body.started.value(), 1) << "no second thread ran";
}

TEST(ThreadController, StartAfterJoinRunsANewThread)
{
    GatedThread body;
    tThreadController controller;
    for (std::size_t run = 0; run < 2; ++run) {
        qverr::tPlatStatus status;
        controller.start(body, status);
        ASSERT_EQ(status.code, 0) << "run " << run;
        ASSERT_TRUE(body.started.waitFor(int(run) + 1));
        EXPECT_TRUE(controller.threadRecord().running);
        EXPECT_NE(controller.threadRecord().handle, nullptr);
        EXPECT_EQ(controller.threadRecord().threadId, body.threadIdOfRun(run));

        body.release.add();
        ASSERT_TRUE(body.finished.waitFor(int(run) + 1));
        qvtest::finishesWithin([&] { controller.join(); }, "the join of the ended thread");
        EXPECT_FALSE(controller.threadRecord().running);
    }
}

TEST(ThreadController, CreatesNoThreadWhenTheStatusAlreadyHoldsAnError)
{
    GatedThread body;
    tThreadController controller;
    qverr::tPlatStatus status;
    QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
    controller.start(body, status);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
    EXPECT_TRUE(sameRecord(controller.threadRecord(), tThreadRecord{}));
    // Nothing to wait for: it returns at once.
    qvtest::finishesWithin([&] { controller.join(); }, "the join without a thread");
    EXPECT_EQ(body.started.value(), 0);
}

TEST(ThreadController, DestructorClosesTheHandleWithoutWaitingForTheThread)
{
    GatedThread body;
    // The optional lets the test destroy the controller while the body lives on.
    std::optional<tThreadController> controller(std::in_place);
    qverr::tPlatStatus status;
    controller->start(body, status);
    ASSERT_EQ(status.code, 0);
    ASSERT_TRUE(body.started.waitFor(1));

    controller.reset();
    // The body is still at the gate. Had the destructor joined, it would have returned only after
    // the gate's wait gave up, with finished at 1.
    EXPECT_EQ(body.finished.value(), 0) << "the destructor waited for the thread";

    body.release.add();
    ASSERT_TRUE(body.finished.waitFor(1));
}

} // namespace
