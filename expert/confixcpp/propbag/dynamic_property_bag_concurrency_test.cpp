// Threads sharing one bag: Lock and Unlock make several calls of one thread one step for the
// others, and enumerators over one collection walk it on several threads at once.
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "bag_test_support.h"

#include <qvkylcfe/cxpropbag.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace propbagtest {
namespace {

constexpr int kRounds = 2000;
constexpr uint32_t kCount = 1;
constexpr uint32_t kMirror = 2;

// Each round reads the count, checks that the mirror agrees and stores count + 1 in both, all
// under one Lock: no round is lost and no thread sees the pair half written.
void countRounds(IcxSysPropertyBag4* bag, int& mismatches)
{
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(bag->Lock(), S_OK);
        int32_t count = -1;
        int32_t mirror = -2;
        EXPECT_EQ(bag->GetLong(kCount, &count), S_OK);
        EXPECT_EQ(bag->GetLong(kMirror, &mirror), S_OK);
        if (count != mirror) ++mismatches;
        EXPECT_EQ(bag->SetLong(kCount, count + 1), S_OK);
        EXPECT_EQ(bag->SetLong(kMirror, count + 1), S_OK);
        EXPECT_EQ(bag->Unlock(), S_OK);
    }
}

TEST(BagConcurrencyTest, LockMakesSeveralCallsOneStepForOtherThreads)
{
    CQVComPtr<IcxSysPropertyBag4> bag = newBag();
    ASSERT_EQ(bag->SetLong(kCount, 0), S_OK);
    ASSERT_EQ(bag->SetLong(kMirror, 0), S_OK);
    int mismatches[2] = {};
    std::thread first(countRounds, bag.Get(), std::ref(mismatches[0]));
    std::thread second(countRounds, bag.Get(), std::ref(mismatches[1]));
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0] + mismatches[1], 0);
    int32_t count = 0;
    EXPECT_EQ(bag->GetLong(kCount, &count), S_OK);
    EXPECT_EQ(count, 2 * kRounds);
    EXPECT_EQ(bag->Unlock(), E_FAIL) << "every hold was given up";
}

// Snapshots and copies taken while another thread writes: each is whole and later writes do
// not reach it.
TEST(BagConcurrencyTest, SnapshotsAndClonesTakenDuringWritesAreWhole)
{
    CQVComPtr<IcxSysPropertyBag4> bag = newBag();
    fillOneOfEach(bag.Get(), 0x100);
    std::thread writer([&] {
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_EQ(bag->SetLong(0x200 + round % 16, round), S_OK);
            if (round % 3 != 0) continue;
            const HRESULT removed = bag->RemoveTag(0x200 + (round + 5) % 16);
            EXPECT_TRUE(removed == S_OK || removed == CX_E_NOT_FOUND);
        }
    });
    for (int round = 0; round < kRounds / 10; ++round) {
        CQVComPtr<IcxSysPropertyBag> copy;
        ASSERT_EQ(bag->Clone(copy.Put()), S_OK);
        CQVComPtr<IcxSysPropertyBag3> newer;
        ASSERT_EQ(copy.As(newer), S_OK);
        const Contents copied = contentsOf(newer.Get());
        EXPECT_GE(copied.values.size(), 8u);
        CQVComPtr<IcxSysEnumPropertyTag> tags;
        ASSERT_EQ(bag->EnumModifiedTags(tags.Put()), S_OK);
        EXPECT_FALSE(tagsOf(tags.Get()).empty());
    }
    writer.join();
}

TEST(BagConcurrencyTest, ClonesOfOneEnumeratorWalkOnSeveralThreads)
{
    CQVComPtr<IcxSysPropertyBag4> bag = newBag();
    for (uint32_t tag = 0; tag < 500; ++tag)
        ASSERT_EQ(bag->SetULong(tag, tag), S_OK);
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    ASSERT_EQ(bag->EnumTags(tags.Put()), S_OK);
    std::vector<std::thread> walkers;
    std::vector<std::size_t> counts(4, 0);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        CQVComPtr<IcxSysEnumPropertyTag> clone;
        ASSERT_EQ(tags->Clone(clone.Put()), S_OK);
        walkers.emplace_back([clone, &count = counts[i]]() mutable {
            count = tagsOf(clone.Get()).size();
            clone.Reset(); // the last of them destroys the collection, on whichever thread
        });
    }
    tags.Reset();
    for (std::thread& walker : walkers)
        walker.join();
    for (std::size_t count : counts)
        EXPECT_EQ(count, 500u);
}

} // namespace
} // namespace propbagtest
