/*
 * Checks the two ways to copy a bag: Clone, which makes a new bag without modified marks, and
 * CopyFrom, which replaces what an existing bag holds. The fixture fills one source bag and
 * records its contents, and the tests compare a copy, or the source afterwards, with that record.
 * CopyFrom reads from the newest interface, from a wrapper that offers only the first one, from an
 * empty bag, and from sources with an absent mark or an unknown type.
 */
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "bag_test_support.h"
#include "confixcpp/com_object.h"
#include "confixcpp/com_object_root.h"
#include "confixcpp/com_thread_model.h"
#include "confixcpp/interface_map.h"
#include "confixcpp/propbag/enum_property_tags.h"
#include "confixcpp/propbag/first_version_bag.h"
#include "propbag_test_support.h"

#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace propbagtest {
namespace {

// Wraps inner so that a copy finds only the first interface. A nonzero oddTag picks the tag
// reported with an unknown type; the default 0 picks none, as no bag here holds tag 0.
CQVComPtr<IcxSysPropertyBag> firstVersionOf(IcxSysPropertyBag* inner, uint32_t oddTag = 0)
{
    CQVComPtr<IcxSysPropertyBag> made = FirstVersionBag::Create(inner, oddTag);
    EXPECT_TRUE(made);
    return made;
}

// A bag whose modified tags list one it does not hold, as a host's bag might, or one of ours read
// while another thread removed the tag.
class BagMarkingAnAbsentTag : public CcxDynamicPropertyBag {
public:
    static constexpr uint32_t kAbsentTag = 0x555;

    STDMETHODIMP EnumModifiedTags(IcxSysEnumPropertyTag** tags) noexcept override
    {
        if (tags == nullptr) return E_POINTER;
        CQVComPtr<IcxSysEnumPropertyTag> marks;
        const HRESULT result = CcxDynamicPropertyBag::EnumModifiedTags(marks.Put());
        if (FAILED(result)) return result;
        std::vector<uint32_t> listed = tagsOf(marks.Get());
        // 0x555 is above 0x102, the one tag the test marks, so appending it keeps the list
        // ascending, as a bag lists its tags.
        listed.push_back(kAbsentTag);
        *tags = CcxSysEnumPropertyTagsSTL::Create({listed.begin(), listed.end()}).Detach();
        return S_OK;
    }
};

// A source bag with one value of every type, three of them marked modified.
class BagCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillOneOfEach(m_source, 0x100);
        // The setters marked all eight tags. With only three marked again, a copy that marks
        // whatever it stores cannot pass for one that carries the marks over.
        ASSERT_EQ(m_source->ClearModified(), S_OK);
        for (uint32_t tag : {0x102u, 0x106u, 0x107u})
            ASSERT_EQ(m_source->MarkModified(tag), S_OK);
        m_before = contentsOf(m_source);
    }

    // Held as the class itself because CopyFrom is not part of the bag interfaces. Declared before
    // m_source, which is initialised from it.
    CQVComPtr<CcxDynamicPropertyBagObject> m_sourceObject = newBagObject();
    IcxSysPropertyBag4* const m_source = m_sourceObject.Get(); // the host's view of it
    Contents m_before;
};

TEST_F(BagCopyTest, CloneCopiesEveryValueWithoutMarks)
{
    CQVComPtr<IcxSysPropertyBag> copy;
    ASSERT_EQ(m_source->Clone(copy.Put()), S_OK);
    ASSERT_TRUE(copy);
    EXPECT_NE(static_cast<void*>(copy.Get()), static_cast<void*>(m_source));
    EXPECT_EQ(referencesOf(copy.Get()), 1u) << "the caller holds the one reference";

    CQVComPtr<IcxSysPropertyBag4> newest;
    ASSERT_EQ(copy.As(newest), S_OK);
    const Contents copied = contentsOf(newest.Get());
    EXPECT_EQ(copied.values, m_before.values);
    EXPECT_EQ(copied.modified, std::vector<uint32_t>{});
    IcxSysEnumPropertyTag* marks = nullptr;
    EXPECT_EQ(newest->EnumModifiedTags(&marks), S_FALSE);
    EXPECT_EQ(contentsOf(m_source), m_before) << "the source is unchanged";

    // The copy lives on its own.
    ASSERT_EQ(newest->SetLong(0x102, 99), S_OK);
    int32_t value = 0;
    EXPECT_EQ(m_source->GetLong(0x102, &value), S_OK);
    EXPECT_EQ(value, -5);
    // newest holds a second reference to the copy; with it still held, the Release below would
    // answer 1.
    newest.Reset();
    EXPECT_EQ(copy.Detach()->Release(), 0u);
}

TEST_F(BagCopyTest, CopyFromTheNewestInterfaceKeepsTimestampsAndMarks)
{
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    ASSERT_EQ(target->SetLong(0x999, 1), S_OK) << "replaced by the copy";
    ASSERT_EQ(target->CopyFrom(m_source), S_OK);
    // Covers values and marks: 0x999 is gone with the mark its SetLong gave it, and 0x102, 0x106
    // and 0x107 are marked as in the source.
    EXPECT_EQ(contentsOf(target.Get()), m_before);
}

TEST_F(BagCopyTest, CopyFromTheFirstInterfaceGoesThroughLocalTimeAndDropsMarks)
{
    CQVComPtr<IcxSysPropertyBag> firstVersion = firstVersionOf(m_source);
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    ASSERT_EQ(target->CopyFrom(firstVersion.Get()), S_OK);
    const Contents copied = contentsOf(target.Get());
    EXPECT_EQ(copied.modified, std::vector<uint32_t>{});
    ASSERT_EQ(copied.values.size(), m_before.values.size());
    for (std::size_t i = 0; i < copied.values.size(); ++i) {
        // The timestamp loses its half second on this route, so its bytes differ from the source;
        // it is checked separately below.
        if (copied.values[i].type == kTagTypeTimestamp) continue;
        EXPECT_EQ(copied.values[i], m_before.values[i]);
    }
    cxSysAttrTimestampUTC time = {};
    ASSERT_EQ(target->GetTimestamp(0x107, &time), S_OK);
    EXPECT_EQ(time.fraction, 0u) << "whole seconds only";
    EXPECT_EQ(time.seconds, kSomeTime.seconds) << "12:34:56.5 rounds to the even second";
}

// Through local calendar time, the zero time stays no time, and so do times of 1903 and before
// and times at or before 1970 that the C library cannot turn back into a timestamp.
TEST_F(BagCopyTest, TimestampsWithoutAWayBackArriveAsNoTime)
{
    const cxSysAttrTimestampUTC times[] = {{0, 0}, {0, -100}, {0, 1}};
    uint32_t tag = 0x200;
    for (const cxSysAttrTimestampUTC& time : times)
        ASSERT_EQ(m_source->SetTimestamp(tag++, time), S_OK);
    CQVComPtr<IcxSysPropertyBag> firstVersion = firstVersionOf(m_source);
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    ASSERT_EQ(target->CopyFrom(firstVersion.Get()), S_OK);
    for (tag = 0x200; tag < 0x203; ++tag) {
        // Prefilled, so the zeros compared below must have been written by GetTimestamp. S_OK
        // shows that the tag itself arrived.
        cxSysAttrTimestampUTC time = {5, 5};
        EXPECT_EQ(target->GetTimestamp(tag, &time), S_OK) << tag;
        EXPECT_EQ(bytesOf(time), bytesOf(cxSysAttrTimestampUTC{0, 0})) << tag;
    }
}

TEST_F(BagCopyTest, CopyFromRefusesNullAndUnknownTypesAndLeavesItselfAlone)
{
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    EXPECT_EQ(target->CopyFrom(nullptr), E_POINTER);

    // Copying a bag into itself keeps what it holds.
    EXPECT_EQ(m_sourceObject->CopyFrom(m_source), S_OK);
    // CopyFrom otherwise clears its target first, which here would empty the source before it was
    // read.
    EXPECT_EQ(contentsOf(m_source), m_before);

    // A type code no bag stores stops the copy; what came before it stays.
    CQVComPtr<IcxSysPropertyBag> odd = firstVersionOf(m_source, 0x104);
    EXPECT_EQ(target->CopyFrom(odd.Get()), E_FAIL);
    // Tags are copied in ascending order, so the failure at 0x104 comes after three stored values,
    // and 0x105 to 0x108 are not reached.
    EXPECT_EQ(tagsOf(target.Get()), (std::vector<uint32_t>{0x101, 0x102, 0x103}));
}

TEST(BagCopyMarksTest, OnlyTagsThatArrivedKeepTheirMark)
{
    CQVComPtr<CQVComObject<BagMarkingAnAbsentTag>> source;
    ASSERT_EQ(CQVComObject<BagMarkingAnAbsentTag>::CreateInstance(source), S_OK);
    ASSERT_EQ(source->SetLong(0x102, 2), S_OK);
    EXPECT_EQ(modifiedTagsOf(source.Get()),
              (std::vector<uint32_t>{0x102, BagMarkingAnAbsentTag::kAbsentTag}));
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    ASSERT_EQ(target->CopyFrom(source.Get()), S_OK);
    // The source lists 0x102 and 0x555, but only 0x102 has a value. Keeping the other mark would
    // break the rule that a marked tag has a value.
    EXPECT_EQ(modifiedTagsOf(target.Get()), std::vector<uint32_t>{0x102});
    EXPECT_EQ(target->MarkModified(BagMarkingAnAbsentTag::kAbsentTag), CX_E_NOT_FOUND);
}

TEST_F(BagCopyTest, CopyFromAnEmptyBagEmptiesTheTarget)
{
    CQVComPtr<IcxSysPropertyBag4> empty = newBag();
    // An empty bag answers EnumTags with S_FALSE and a null enumerator, which CopyFrom has to take
    // as nothing to copy, not as a failure.
    ASSERT_EQ(m_sourceObject->CopyFrom(empty.Get()), S_OK);
    EXPECT_EQ(contentsOf(m_source), Contents{});
}

} // namespace
} // namespace propbagtest
