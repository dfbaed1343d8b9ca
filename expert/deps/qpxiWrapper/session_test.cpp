#include "session.h"

#include "testing/qpxi_test_support.h"

#include "deps/testing/driver_status_expectations.h"
#include "qvdrivers/qvqpxi.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace qvqpxi;
using namespace qvqpxi_api;
using driver_test::kDeadlineMs;
using driver_test::memberOf;
using driver_test::thrownStatus;
using qpxi_test::QpxiTest;

namespace {

// A wait without time limit on another thread, as the plug-and-play worker does it. Should the
// wait never return, the simulated system is reset on the way out, which ends every wait, so a
// failing test does not hang.
class BlockedWait {
public:
    explicit BlockedWait(const Session& session)
        : m_flags(std::async(std::launch::async, [&session] {
              return session.waitForSessionInvalidation(kQpxiWaitForever);
          }))
    {
    }
    BlockedWait(const BlockedWait&) = delete;
    BlockedWait& operator=(const BlockedWait&) = delete;
    ~BlockedWait()
    {
        if (m_flags.valid() && !isDone()) qvkylsim_reset();
    }

    // Whether the thread has gone into the library's wait (or through it).
    static bool started()
    {
        return qvkylsim_waitForCallCount("qvqpxi_waitForSessionInvalidation", 1, kDeadlineMs) ==
               QVKYLSIM_OK;
    }

    bool isDone() const
    {
        return m_flags.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // The flags the wait answered, once it returned within the deadline; 0 when it did not.
    uint32_t flags()
    {
        if (m_flags.wait_for(std::chrono::milliseconds(kDeadlineMs)) != std::future_status::ready) {
            ADD_FAILURE() << "the wait did not return";
            return 0;
        }
        return m_flags.get();
    }

private:
    std::future<uint32_t> m_flags;
};

} // namespace

TEST_F(QpxiTest, BlockedWaitReturnsWhenTheSessionIsInvalidated)
{
    const boost::shared_ptr<Session> session = Session::open(*library);
    BlockedWait wait(*session);
    ASSERT_TRUE(BlockedWait::started());
    EXPECT_FALSE(wait.isDone());

    uint32_t invalidated = 0;
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(&invalidated), QVKYLSIM_OK);
    EXPECT_EQ(invalidated, 1u);
    EXPECT_EQ(wait.flags(), kQpxiFlagInvalidated);

    // The worker polls next: the invalidation stays, and a cancel issued meanwhile shows at once.
    EXPECT_EQ(session->waitForSessionInvalidation(0), kQpxiFlagInvalidated);
    session->cancelWaitForInvalidation();
    EXPECT_EQ(session->waitForSessionInvalidation(0), kQpxiFlagInvalidated | kQpxiFlagCancelled);
}

TEST_F(QpxiTest, CancelFromAnotherThreadEndsABlockedWait)
{
    const boost::shared_ptr<Session> session = Session::open(*library);
    BlockedWait wait(*session);
    ASSERT_TRUE(BlockedWait::started());

    session->cancelWaitForInvalidation();
    EXPECT_EQ(wait.flags(), kQpxiFlagCancelled);
    // Every later wait answers the cancel at once, also one without a time limit.
    qvtest::finishesWithin(
        [&] {
            EXPECT_EQ(session->waitForSessionInvalidation(kQpxiWaitForever), kQpxiFlagCancelled);
        },
        "a wait after the cancel");
}

// The worker replaces its session after each invalidation; the replaced one is closed and the
// new one starts out valid.
TEST_F(QpxiTest, ReplacingTheSessionClosesTheOldOne)
{
    boost::shared_ptr<Session> session = Session::open(*library);
    ASSERT_EQ(qvkylsim_invalidateChassisSessions(nullptr), QVKYLSIM_OK);
    qvtest::finishesWithin(
        [&] {
            EXPECT_EQ(session->waitForSessionInvalidation(kQpxiWaitForever), kQpxiFlagInvalidated);
        },
        "a wait after the invalidation");

    session = Session::open(*library);
    EXPECT_EQ(openCounts().chassisSessions, 1u);
    EXPECT_EQ(session->waitForSessionInvalidation(0), 0u);

    session.reset();
    EXPECT_EQ(openCounts().chassisHandles, 0u);
}

// A library that fails late hands out the session's handle together with its failure: the
// session that took it over closes it before the failure leaves open.
TEST_F(QpxiTest, SessionAnsweredWithAFailureIsClosed)
{
    constexpr int32_t kLate = -375043;
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", kLate, 0,
                                    QVKYLSIM_ONCE | QVKYLSIM_KEEP_RESULT),
              QVKYLSIM_OK);
    const driver_test::Json text = thrownStatus([&] { Session::open(*library); }, kLate);
    EXPECT_EQ(memberOf(text, "function"), "qvqpxi_openPXISession") << text.dump();
    EXPECT_EQ(callsOf("qvqpxi_close"), 1u);
    const QvKylSimOpenCounts counts = openCounts();
    EXPECT_EQ(counts.chassisSessions, 0u);
    EXPECT_EQ(counts.chassisHandles, 0u);
}

TEST_F(QpxiTest, FailingSessionOpenThrowsTheLibrarysStatus)
{
    constexpr int32_t kInjected = -375042;
    ASSERT_EQ(qvkylsim_injectStatus("qvqpxi_openPXISession", kInjected, 0, QVKYLSIM_ONCE),
              QVKYLSIM_OK);
    const driver_test::Json text = thrownStatus([&] { Session::open(*library); }, kInjected);
    EXPECT_EQ(memberOf(text, "function"), "qvqpxi_openPXISession") << text.dump();
    EXPECT_EQ(openCounts().chassisHandles, 0u);
}
