// Threads sharing one bag: Lock and Unlock make several calls of one thread one step for the
// others, and enumerators over one collection walk it on several threads at once.
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "bag_test_support.h"

#include "qvplat/protons/thread/thread_test_support.h"

#include <qvkylcfe/cxpropbag.h>

#include <watchdog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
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
    qvtest::finishesWithin(
        [&] {
            first.join();
            second.join();
        },
        "the two counting threads");
    EXPECT_EQ(mismatches[0] + mismatches[1], 0);
    int32_t count = 0;
    EXPECT_EQ(bag->GetLong(kCount, &count), S_OK);
    EXPECT_EQ(count, 2 * kRounds);
    EXPECT_EQ(bag->Unlock(), E_FAIL) << "every hold was given up";
}

constexpr uint32_t kFixedBase = 0x100;   // values set before the writer starts
constexpr uint32_t kWrittenBase = 0x200; // the writer's tags, kWrittenTags of them
constexpr uint32_t kWrittenTags = 16;

// The writer of the snapshot test: round r stores r under kWrittenBase + r % kWrittenTags and,
// every third round, removes another of its tags. It writes until told to stop, so that every
// snapshot is taken while it writes; started is raised after its first round.
void writeRounds(IcxSysPropertyBag4* bag, threadtest::WaitableCount& started,
                 const std::atomic<bool>& stop)
{
    for (int round = 0; !stop && round < std::numeric_limits<int>::max(); ++round) {
        EXPECT_EQ(bag->SetLong(kWrittenBase + round % kWrittenTags, round), S_OK);
        if (round % 3 == 0) {
            const HRESULT removed = bag->RemoveTag(kWrittenBase + (round + 5) % kWrittenTags);
            EXPECT_TRUE(removed == S_OK || removed == CX_E_NOT_FOUND);
        }
        if (round == 0) started.add();
    }
}

// A copy is whole when it holds a state the bag passed through: every value set before the writer
// started, unchanged, and under each of the writer's tags a value the writer stored there. At any
// moment the writer's tags that are present hold the last value stored under each, all from its
// last kWrittenTags rounds: values further apart come from different moments.
void expectWhole(const Contents& copied, const Contents& fixed)
{
    std::size_t fixedSeen = 0;
    int32_t lowest = std::numeric_limits<int32_t>::max();
    int32_t highest = -1;
    for (const Entry& entry : copied.values) {
        if (entry.tag < kWrittenBase) {
            const auto found = std::find_if(fixed.values.begin(), fixed.values.end(),
                                            [&](const Entry& e) { return e.tag == entry.tag; });
            ASSERT_NE(found, fixed.values.end()) << entry;
            EXPECT_EQ(entry, *found);
            ++fixedSeen;
            continue;
        }
        ASSERT_LT(entry.tag, kWrittenBase + kWrittenTags) << entry;
        ASSERT_EQ(entry.type, kTagTypeLong) << entry;
        int32_t value = -1;
        ASSERT_EQ(entry.bytes.size(), sizeof value) << entry;
        std::memcpy(&value, entry.bytes.data(), sizeof value);
        EXPECT_GE(value, 0) << entry;
        EXPECT_EQ(uint32_t(value) % kWrittenTags, entry.tag - kWrittenBase) << value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(fixedSeen, fixed.values.size());
    if (highest >= 0) {
        EXPECT_LT(highest - lowest, int32_t(kWrittenTags)) << "values from different moments";
    }
}

// The tags a snapshot of the modified marks lists: ascending, every tag set before the writer
// started, and otherwise only the writer's tags.
void expectWholeTagList(const std::vector<uint32_t>& tags, const Contents& fixed)
{
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    EXPECT_EQ(std::adjacent_find(tags.begin(), tags.end()), tags.end());
    for (const Entry& entry : fixed.values)
        EXPECT_NE(std::find(tags.begin(), tags.end(), entry.tag), tags.end()) << entry;
    const auto isFixed = [&](uint32_t tag) {
        return std::any_of(fixed.values.begin(), fixed.values.end(),
                           [&](const Entry& entry) { return entry.tag == tag; });
    };
    for (uint32_t tag : tags) {
        EXPECT_TRUE(isFixed(tag) || (tag >= kWrittenBase && tag < kWrittenBase + kWrittenTags))
            << tag;
    }
}

// Copies and snapshots of the modified marks taken while another thread writes: each is whole,
// and the writes that follow do not reach it.
TEST(BagConcurrencyTest, SnapshotsAndClonesTakenDuringWritesAreWhole)
{
    CQVComPtr<IcxSysPropertyBag4> bag = newBag();
    fillOneOfEach(bag.Get(), kFixedBase);
    const Contents fixed = contentsOf(bag.Get());
    ASSERT_EQ(fixed.values.size(), 8u);

    struct Taken {
        CQVComPtr<IcxSysPropertyBag3> copy;
        Contents copied;
        CQVComPtr<IcxSysEnumPropertyTag> modified;
        std::vector<uint32_t> modifiedTags;
    };
    std::vector<Taken> taken(kRounds / 10);
    threadtest::WaitableCount started;
    std::atomic<bool> stop{false};
    std::thread writer(writeRounds, bag.Get(), std::ref(started), std::cref(stop));
    EXPECT_TRUE(started.waitFor(1));
    for (Taken& each : taken) {
        CQVComPtr<IcxSysPropertyBag> copy;
        EXPECT_EQ(bag->Clone(copy.Put()), S_OK);
        if (copy) {
            EXPECT_EQ(copy.As(each.copy), S_OK);
        }
        if (each.copy) each.copied = contentsOf(each.copy.Get());
        expectWhole(each.copied, fixed);
        EXPECT_EQ(bag->EnumModifiedTags(each.modified.Put()), S_OK);
        each.modifiedTags = tagsOf(each.modified.Get());
        expectWholeTagList(each.modifiedTags, fixed);
    }
    stop = true;
    qvtest::joinWithin(writer, "the writer");

    for (Taken& each : taken) {
        if (each.copy) {
            EXPECT_EQ(contentsOf(each.copy.Get()), each.copied);
        }
        if (!each.modified) continue;
        EXPECT_EQ(each.modified->Reset(), S_OK);
        EXPECT_EQ(tagsOf(each.modified.Get()), each.modifiedTags);
    }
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
    qvtest::joinWithin(walkers, "the enumerator walks");
    for (std::size_t count : counts)
        EXPECT_EQ(count, 500u);
}

} // namespace
} // namespace propbagtest
