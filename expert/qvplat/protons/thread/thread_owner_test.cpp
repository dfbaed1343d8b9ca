#include "qvplat/protons/thread/thread_owner.h"

#include "qvplat/protons/thread/thread_record.h"

#include <gtest/gtest.h>

namespace {

using namespace nQvKylConfixExpert_15_0::nQVPLAT000;

// The owner a thread started now works for, as that thread sees it; and, when startsAnother, the
// owner of a thread that it starts in turn, outside any scope.
struct SeenOwners {
    const void* own = nullptr;
    const void* ofItsThread = nullptr;
};

struct Probe {
    bool startsAnother = false;
    SeenOwners seen;
};

void recordOwner(void* context) noexcept
{
    static_cast<SeenOwners*>(context)->own = ownerOfCallingThread();
}

void probe(void* context) noexcept
{
    Probe& probe = *static_cast<Probe*>(context);
    probe.seen.own = ownerOfCallingThread();
    if (!probe.startsAnother) return;
    SeenOwners inner;
    tThreadRecord record;
    qverr::tPlatStatus status;
    startThread(&recordOwner, &inner, record, "probe", status);
    joinThread(record);
    closeThread(record);
    probe.seen.ofItsThread = inner.own;
}

SeenOwners startAndSee(bool startsAnother)
{
    Probe context{startsAnother, {}};
    tThreadRecord record;
    qverr::tPlatStatus status;
    startThread(&probe, &context, record, "probe", status);
    EXPECT_FALSE(status.isError());
    joinThread(record);
    closeThread(record);
    return context.seen;
}

TEST(ThreadOwnerTest, AThreadStartedForAnOwnerAndTheThreadsItStartsWorkForIt)
{
    int owner = 0;
    SeenOwners seen;
    {
        const tThreadOwnerScope serving(&owner);
        seen = startAndSee(true);
        // The scope gives the threads started in it their owner, not the thread it runs on.
        EXPECT_EQ(ownerOfCallingThread(), nullptr);
    }
    EXPECT_EQ(seen.own, &owner);
    EXPECT_EQ(seen.ofItsThread, &owner);
    EXPECT_EQ(startAndSee(false).own, nullptr) << "a thread started outside any scope";
}

TEST(ThreadOwnerTest, AnInnerScopeHidesTheOuterOneUntilItEnds)
{
    int outer = 0;
    int inner = 0;
    const tThreadOwnerScope serving(&outer);
    {
        const tThreadOwnerScope nested(&inner);
        EXPECT_EQ(startAndSee(false).own, &inner);
    }
    EXPECT_EQ(startAndSee(false).own, &outer);
}

} // namespace
