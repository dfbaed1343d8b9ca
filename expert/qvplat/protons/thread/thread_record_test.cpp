/*
 * Checks startThread, joinThread and closeThread directly on a record, without a controller. The
 * tests follow the record through its states: started and running after a start, only started
 * after the join, and empty once closed. Failures come from a status that already holds an error
 * or from the hook that refuses a step.
 */
#include "qvplat/protons/thread/thread_record.h"

#include "qvplat/protons/thread/thread_test_support.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace nQvKylConfixExpert_15_0::nQVPLAT000;
using threadtest::WaitableCount;

// threadId needs no lock: the entry writes it before raising ran, and the test reads it only after
// waiting for ran.
struct EntryProbe {
    WaitableCount ran;
    uint32_t threadId = 0;
};

void probeEntry(void* context) noexcept
{
    EntryProbe& probe = *static_cast<EntryProbe*>(context);
    probe.threadId = quarks::currentThreadId();
    probe.ran.add();
}

TEST(StartThread, RunsTheEntryOnANewThreadAndRecordsItUntilClosed)
{
    EntryProbe probe;
    tThreadRecord record;
    qverr::tPlatStatus status;
    startThread(&probeEntry, &probe, record, "qvkylcfe", status);
    ASSERT_EQ(status.code, 0);
    EXPECT_TRUE(record.started);
    EXPECT_TRUE(record.running);
    EXPECT_NE(record.handle, nullptr);
    EXPECT_EQ(record.context, &probe);
    EXPECT_EQ(record.entry, &probeEntry);
    ASSERT_TRUE(probe.ran.waitFor(1));

    joinThread(record);
    EXPECT_FALSE(record.running);
    EXPECT_TRUE(record.started) << "the handle is held until it is closed";
    EXPECT_EQ(record.threadId, probe.threadId);
    EXPECT_NE(record.threadId, quarks::currentThreadId());

    closeThread(record);
    EXPECT_FALSE(record.started);
    EXPECT_EQ(record.handle, nullptr);
    EXPECT_EQ(record.threadId, 0u);
}

// Touches only the flag, so a thread made by mistake would show up in the test below.
void markRan(void* context) noexcept
{
    static_cast<std::atomic<bool>*>(context)->store(true);
}

TEST(StartThread, CreatesNoThreadWhenTheStatusAlreadyHoldsAnError)
{
    qverr::tPlatStatus status;
    QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
    const uint32_t firstErrorLine = status.line;

    std::atomic<bool> ran = false;
    tThreadRecord record;
    startThread(&markRan, &ran, record, "qvkylcfe", status);
    EXPECT_FALSE(record.started);
    EXPECT_FALSE(record.running);
    EXPECT_EQ(record.handle, nullptr);
    EXPECT_EQ(record.threadId, 0u);
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
    EXPECT_EQ(status.line, firstErrorLine) << "the first error is kept";

    joinThread(record); // nothing to wait for: returns at once
    EXPECT_FALSE(ran.load());
}

// The two ways the system can fail a start: no thread at all, or a thread whose priority cannot
// be set. The second one runs its entry whatever the status says, so it is recorded as running
// and its owner must wait for it.
TEST(StartThread, AFailedCreationMakesNoThreadAndAFailedPriorityLeavesOneRunning)
{
    using threadtest::ScopedThreadStartRefusal;
    for (const tThreadStartStep step : {tThreadStartStep::create, tThreadStartStep::setPriority}) {
        // Only a refused priority leaves a thread behind, so this one flag gives the expected
        // value of each check below.
        const bool created = step == tThreadStartStep::setPriority;
        SCOPED_TRACE(created ? "priority refused" : "creation refused");
        EntryProbe probe;
        tThreadRecord record;
        qverr::tPlatStatus status;
        {
            const ScopedThreadStartRefusal refusal(step);
            startThread(&probeEntry, &probe, record, "qvkylcfe", status);
            // One refusal either way: a refused creation returns before the priority step is asked
            // about, and a refused priority comes after a creation the hook let pass.
            EXPECT_EQ(refusal.refusals(), 1);
        }
        // Both failures set the same code; only the record tells whether there is a thread to wait
        // for.
        EXPECT_EQ(status.code, qverr::kPlatErrSystemCall);
        EXPECT_EQ(record.started, created);
        EXPECT_EQ(record.running, created);
        EXPECT_EQ(record.handle != nullptr, created);
        if (created) {
            EXPECT_TRUE(probe.ran.waitFor(1));
        }
        // Returns at once when creation was refused, since started is false.
        joinThread(record);
        EXPECT_FALSE(record.running);
        closeThread(record);
        EXPECT_EQ(probe.ran.value(), created ? 1 : 0);
    }
}

} // namespace
