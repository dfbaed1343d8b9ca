#include "qvplat/quarks/shared_lock.h"

#include <watchdog.h>

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>
#include <thread>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// What another thread could take of the lock right now: shared, and alone.
struct OthersCould {
    bool share = false;
    bool take = false;
};

OthersCould whatOthersCould(quarks::tSharedLock& lock)
{
    OthersCould could;
    std::thread other([&] {
        could.share = lock.try_lock_shared();
        if (could.share) lock.unlock_shared();
        could.take = lock.try_lock();
        if (could.take) lock.unlock();
    });
    qvtest::joinWithin(other, "the tries of the lock on another thread");
    return could;
}

TEST(SharedLockTest, SharersShareAndTheOneAloneWaitsForAllOfThem)
{
    quarks::tSharedLock lock;
    {
        const std::shared_lock<quarks::tSharedLock> first(lock);
        const OthersCould could = whatOthersCould(lock);
        EXPECT_TRUE(could.share);
        EXPECT_FALSE(could.take);
    }
    {
        const std::unique_lock<quarks::tSharedLock> alone(lock);
        const OthersCould could = whatOthersCould(lock);
        EXPECT_FALSE(could.share);
        EXPECT_FALSE(could.take);
    }
    const OthersCould could = whatOthersCould(lock);
    EXPECT_TRUE(could.share);
    EXPECT_TRUE(could.take);
}

TEST(SharedLockTest, KeepsSharersOutOfTheUpdatesOfTheOneAlone)
{
    quarks::tSharedLock lock;
    long first = 0; // deliberately not atomic: the lock alone keeps the pair consistent
    long second = 0;
    constexpr long kRounds = 20000;
    bool torn = false;
    std::thread writer([&] {
        for (long i = 0; i < kRounds; ++i) {
            const std::unique_lock<quarks::tSharedLock> alone(lock);
            ++first;
            ++second;
        }
    });
    std::thread reader([&] {
        for (long i = 0; i < kRounds; ++i) {
            const std::shared_lock<quarks::tSharedLock> shared(lock);
            torn = torn || first != second;
        }
    });
    qvtest::finishesWithin(
        [&] {
            writer.join();
            reader.join();
        },
        "the writer and the reader");
    EXPECT_FALSE(torn);
    EXPECT_EQ(first, kRounds);
}

} // namespace
