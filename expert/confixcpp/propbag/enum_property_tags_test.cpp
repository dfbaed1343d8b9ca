/*
 * Drives a tag enumerator through its COM interface as a host does. The fixture makes a counted
 * enumerator over three tags for each of its tests, which walk it, refuse it null pointers, clone
 * it and let its allocations fail. Position is the state that matters: Next and Skip move it,
 * Reset rewinds it, and a clone starts from a copy of it. The fixture ends by checking that no
 * reference outlived the test. Creation is tested apart, because there the call itself may throw.
 */
#include "confixcpp/propbag/enum_property_tags.h"

#include "propbag_test_support.h"

#include <failing_allocator.h>

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxidentifiers.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace propbagtest {
namespace {

// Listed out of order on purpose: the set sorts them, so a walk gives 0x10, 0x1001000, 0x1005000.
const CcxPropertyTagSet kThreeTags = {0x1005000, 0x10, 0x1001000};

// A counted tag enumerator over kThreeTags, as the host receives it.
class TagEnumTest : public ::testing::Test {
protected:
    // Runs after the test's own clones are gone, so a count above zero here means that a reference
    // was lost during the test.
    void TearDown() override
    {
        m_tags.Reset();
        EXPECT_EQ(m_lives.live(), 0) << "the last Release destroys the enumerator";
    }

    // Next(count) with a fetched pointer: the result and the tags fetched.
    HRESULT next(IcxSysEnumPropertyTag* tags, uint32_t count, std::vector<uint32_t>& out)
    {
        // One element more than asked for serves as a guard behind the buffer, and it keeps the
        // pointer non-null for a count of 0.
        std::vector<uint32_t> buffer(count + 1, 0xDEADBEEF);
        uint32_t fetched = 0xDEADBEEF;
        const HRESULT result = tags->Next(count, buffer.data(), &fetched);
        // If Next left fetched unwritten, its start value would be far above count. Taking no tags
        // then keeps the copy inside the buffer, and the next check reports the failure.
        out.assign(buffer.begin(), buffer.begin() + (fetched <= count ? fetched : 0));
        EXPECT_LE(fetched, count);
        EXPECT_EQ(buffer[count], 0xDEADBEEF) << "nothing written beyond count";
        return result;
    }

    // Declared before m_tags because the counted enumerator keeps a reference to it and writes to
    // it when destroyed; members are destroyed in reverse order.
    Lives m_lives;
    CQVComPtr<IcxSysEnumPropertyTag> m_tags =
        makeCounted<IcxSysEnumPropertyTag, CcxSysEnumPropertyTagsSTL>(
            m_lives, CcxPropertyTagSet(kThreeTags));
};

TEST_F(TagEnumTest, NextHandsOutTheTagsInAscendingOrderThenAnswersFalse)
{
    struct Step {
        uint32_t count;
        HRESULT result;
        std::vector<uint32_t> tags;
    };
    // The steps share one walk over three tags: two are fetched, then only one of two, then none
    // of one. A count of 0 is met in full even at the end, so it answers S_OK.
    const Step steps[] = {
        {2, S_OK, {0x10, 0x1001000}}, {2, S_FALSE, {0x1005000}}, {1, S_FALSE, {}}, {0, S_OK, {}}};
    int index = 0;
    for (const Step& step : steps) {
        std::vector<uint32_t> got;
        EXPECT_EQ(next(m_tags.Get(), step.count, got), step.result) << "step " << index;
        EXPECT_EQ(got, step.tags) << "step " << index;
        ++index;
    }
}

TEST_F(TagEnumTest, NullPointersAreRefusedWithoutMoving)
{
    uint32_t tag = 0;
    // Starts at 7 so that the 0 expected below proves that the refused call wrote it.
    uint32_t fetched = 7;
    EXPECT_EQ(m_tags->Next(1, nullptr, &fetched), E_POINTER);
    EXPECT_EQ(fetched, 0u);
    uint32_t two[2] = {};
    EXPECT_EQ(m_tags->Next(2, two, nullptr), E_POINTER);
    EXPECT_EQ(m_tags->Next(0, two, nullptr), E_POINTER) << "only a count of 1 needs no fetched";
    EXPECT_EQ(m_tags->Next(0, two, &fetched), S_OK);
    EXPECT_EQ(fetched, 0u);
    // None of the refusals moved: a single Next without fetched still starts at the first tag.
    EXPECT_EQ(m_tags->Next(1, &tag, nullptr), S_OK);
    EXPECT_EQ(tag, 0x10u);
    EXPECT_EQ(m_tags->Clone(nullptr), E_POINTER);
}

TEST_F(TagEnumTest, SkipAnswersFalseOnlyWhenTheEndComesFirst)
{
    struct Case {
        uint32_t count;
        HRESULT result;
        HRESULT nextAfter; // Next(1) once skipped
        uint32_t tagAfter;
    };
    // Three tags: Skip(3) lands exactly on the end and still succeeds, while Skip(4) runs out
    // after three. The largest count checks that the arithmetic does not wrap around to a position
    // before the end.
    const Case cases[] = {{0, S_OK, S_OK, 0x10},
                          {2, S_OK, S_OK, 0x1005000},
                          {3, S_OK, S_FALSE, 0},
                          {4, S_FALSE, S_FALSE, 0},
                          {0xFFFFFFFF, S_FALSE, S_FALSE, 0}};
    for (const Case& c : cases) {
        // Makes each case count from the first tag, whatever the case before it skipped.
        ASSERT_EQ(m_tags->Reset(), S_OK);
        EXPECT_EQ(m_tags->Skip(c.count), c.result) << c.count;
        uint32_t tag = 0;
        uint32_t fetched = 0;
        EXPECT_EQ(m_tags->Next(1, &tag, &fetched), c.nextAfter) << c.count;
        if (c.nextAfter == S_OK) {
            EXPECT_EQ(tag, c.tagAfter) << c.count;
        }
    }
    EXPECT_EQ(m_tags->Skip(1), S_FALSE) << "at the end";
}

TEST_F(TagEnumTest, ResetAtTheEndStartsAgainAtTheFirstTag)
{
    std::vector<uint32_t> got;
    // Asking for five of three tags gives S_FALSE and still hands out the three; after the Reset,
    // asking for exactly three gives S_OK.
    EXPECT_EQ(next(m_tags.Get(), 5, got), S_FALSE);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(m_tags->Reset(), S_OK);
    EXPECT_EQ(next(m_tags.Get(), 3, got), S_OK);
    EXPECT_EQ(got, (std::vector<uint32_t>{0x10, 0x1001000, 0x1005000}));
}

TEST_F(TagEnumTest, QueryInterfaceAnswersItsOwnFaceOnly)
{
    for (const IID* iid : {&IID_IUnknown, &IID_IcxSysEnumPropertyTag}) {
        void* face = nullptr;
        EXPECT_EQ(m_tags->QueryInterface(*iid, &face), S_OK);
        EXPECT_EQ(face, m_tags.Get());
        // Gives back the reference that the successful query added; otherwise the count checked at
        // the end would exceed 1.
        static_cast<IUnknown*>(face)->Release();
    }
    for (const IID* iid : {&IID_IcxSysEnumStringList, &IID_IcxSysPropertyBag}) {
        // Starts non-null so that the null expected below shows that a refused query clears the
        // pointer.
        void* face = &m_lives;
        EXPECT_EQ(m_tags->QueryInterface(*iid, &face), E_NOINTERFACE);
        EXPECT_EQ(face, nullptr);
    }
    EXPECT_EQ(referencesOf(m_tags.Get()), 1u);
}

TEST_F(TagEnumTest, ACloneStartsWhereItsSourceIsAndMovesOnItsOwn)
{
    uint32_t tag = 0;
    // Moves the source off its first tag, so that a clone that copies the position differs from
    // one that starts afresh.
    ASSERT_EQ(m_tags->Next(1, &tag, nullptr), S_OK);
    CQVComPtr<IcxSysEnumPropertyTag> clone;
    ASSERT_EQ(m_tags->Clone(clone.Put()), S_OK);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Get(), m_tags.Get());
    EXPECT_EQ(referencesOf(clone.Get()), 1u);

    std::vector<uint32_t> got;
    EXPECT_EQ(next(clone.Get(), 2, got), S_OK);
    EXPECT_EQ(got, (std::vector<uint32_t>{0x1001000, 0x1005000}));
    // The source did not move with its clone.
    EXPECT_EQ(next(m_tags.Get(), 1, got), S_OK);
    EXPECT_EQ(got, std::vector<uint32_t>{0x1001000});
}

TEST_F(TagEnumTest, ClonesKeepTheCollectionAliveUntilTheLastIsReleased)
{
    CQVComPtr<IcxSysEnumPropertyTag> clone;
    ASSERT_EQ(m_tags->Clone(clone.Put()), S_OK);
    CQVComPtr<IcxSysEnumPropertyTag> cloneOfClone;
    ASSERT_EQ(clone->Clone(cloneOfClone.Put()), S_OK);

    m_tags.Reset();
    // Only the enumerator made by the fixture is counted in m_lives, not its clones. A count of 1
    // after its own pointer is gone therefore means that a clone keeps it, and the tags in it,
    // alive.
    EXPECT_EQ(m_lives.live(), 1) << "the clones hold the owner of the tags";
    std::vector<uint32_t> got;
    EXPECT_EQ(next(clone.Get(), 3, got), S_OK);
    EXPECT_EQ(got, (std::vector<uint32_t>{0x10, 0x1001000, 0x1005000}));

    clone.Reset();
    EXPECT_EQ(m_lives.live(), 1) << "a clone of a clone holds the owner too";
    EXPECT_EQ(next(cloneOfClone.Get(), 3, got), S_OK);
    EXPECT_EQ(got.size(), 3u);

    // Detach hands over the reference without dropping it, so the result of the final Release can
    // be checked.
    EXPECT_EQ(cloneOfClone.Detach()->Release(), 0u);
    EXPECT_EQ(m_lives.live(), 0);
}

TEST_F(TagEnumTest, ACloneThatCannotBeMadeAnswersOutOfMemoryAndChangesNothing)
{
    uint32_t tag = 0;
    ASSERT_EQ(m_tags->Next(1, &tag, nullptr), S_OK);
    HRESULT result = S_OK;
    CQVComPtr<IcxSysEnumPropertyTag> clone;
    qvtest::forEachAllocationFailure(
        [&] {
            // The test holds no extra reference for this pointer, so Attach below may take it only
            // once Clone has replaced it with null or with a new clone.
            IcxSysEnumPropertyTag* made = m_tags.Get(); // must be cleared
            result = m_tags->Clone(&made);
            clone.Attach(made);
        },
        [&](bool refused) {
            if (refused) {
                EXPECT_EQ(result, E_OUTOFMEMORY);
                EXPECT_FALSE(clone);
            } else {
                EXPECT_EQ(result, S_OK);
                ASSERT_TRUE(clone);
            }
            // Drops the clone of a successful round, which would otherwise still hold its source
            // when the references are counted below.
            clone.Reset();
        });
    EXPECT_EQ(referencesOf(m_tags.Get()), 1u) << "no reference was left behind";
    // The source stood at its second tag before the attempts and must still stand there.
    EXPECT_EQ(m_tags->Next(1, &tag, nullptr), S_OK);
    EXPECT_EQ(tag, 0x1001000u);
}

TEST(TagEnumCreationTest, ARefusedCreationThrowsOutOfMemoryAsALongAndKeepsTheTags)
{
    CcxPropertyTagSet tags = {1, 2, 3};
    long thrown = 0;
    {
        qvtest::ScopedAllocationFailure failure(0);
        // C++ converts no arithmetic types when it matches a handler, so a code thrown as an int
        // would pass this one by and fail the test.
        try {
            CQVComPtr<IcxSysEnumPropertyTag> made =
                CcxSysEnumPropertyTagsSTL::Create(std::move(tags));
        } catch (long result) {
            thrown = result;
        }
    }
    EXPECT_EQ(thrown, long(E_OUTOFMEMORY));
    // std::move is only a cast; the set is emptied only when something takes it over, which the
    // refused creation never reached.
    EXPECT_EQ(tags.size(), 3u) << "the caller still owns what was not taken over";
}

TEST(TagEnumCreationTest, AnEmptyCollectionEndsAtOnce)
{
    CQVComPtr<IcxSysEnumPropertyTag> tags = CcxSysEnumPropertyTagsSTL::Create({});
    uint32_t tag = 0;
    uint32_t fetched = 9;
    EXPECT_EQ(tags->Next(1, &tag, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(tags->Skip(1), S_FALSE);
    // Skipping nothing succeeds even where there is nothing to skip.
    EXPECT_EQ(tags->Skip(0), S_OK);
}

} // namespace
} // namespace propbagtest
