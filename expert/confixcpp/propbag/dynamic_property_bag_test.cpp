/*
 * Exercises one bag on a single thread through its newest interface: what setters store and mark,
 * what getters answer and write, how tags are listed, and how marks, the lock and object lifetimes
 * behave. The fixture makes a fresh bag for each test and checks at the end that its last Release
 * destroys it, so a test must give back the references it takes. Many checks compare a whole
 * snapshot of values or marks, and several tests run a table of small calls through one loop.
 */
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "bag_test_support.h"
#include "confixcpp/propbag/enum_property_tags.h"
#include "confixcpp/propbag/local_date_time.h"
#include "propbag_test_support.h"
#include "qv/dsc/abs_time.h"

#include <qvkylcfe/cxidentifiers.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace propbagtest {
namespace {

using Text = std::basic_string<OLECHAR>;

// A counted bag, held by the host through its newest interface.
class BagTest : public ::testing::Test {
protected:
    // Release must answer 0, so a test that leaks a reference to the bag fails here. Detach first
    // takes the pointer out of m_bag, whose destructor would otherwise release the bag a second
    // time.
    void TearDown() override
    {
        if (m_bag) {
            EXPECT_EQ(m_bag.Detach()->Release(), 0u);
        }
        EXPECT_EQ(m_lives.live(), 0) << "the last Release destroys the bag";
    }

    // Declared before m_bag, whose initialiser uses it to count the bag's life.
    Lives m_lives;
    CQVComPtr<IcxSysPropertyBag4> m_bag =
        makeCounted<IcxSysPropertyBag4, CcxDynamicPropertyBag>(m_lives);
};

TEST_F(BagTest, EveryBagInterfaceIsTheSameObject)
{
    const IID* const answered[] = {&IID_IUnknown, &IID_IcxSysPropertyBag, &IID_IcxSysPropertyBag2,
                                   &IID_IcxSysPropertyBag3, &IID_IcxSysPropertyBag4};
    for (const IID* iid : answered) {
        void* face = nullptr;
        EXPECT_EQ(m_bag->QueryInterface(*iid, &face), S_OK);
        EXPECT_EQ(face, static_cast<void*>(m_bag.Get()));
        // A successful QueryInterface adds a reference. Without this Release, the count of 1
        // checked below and the final Release in TearDown would fail.
        static_cast<IUnknown*>(face)->Release();
    }
    // Starts non-null, so that the null a refused QueryInterface must leave can be seen.
    void* face = &m_lives;
    EXPECT_EQ(m_bag->QueryInterface(IID_IcxSysEnumPropertyTag, &face), E_NOINTERFACE);
    EXPECT_EQ(face, nullptr);
    EXPECT_EQ(referencesOf(m_bag.Get()), 1u);
}

TEST_F(BagTest, EachTypeComesBackAsStoredWithItsTypeCode)
{
    fillOneOfEach(m_bag.Get(), 0);
    const Contents contents = contentsOf(m_bag.Get());
    // Values compare as raw bytes. The string is its 19 characters without a terminator, and the
    // null string under tag 8 appears as the word null, which keeps it apart from an empty string.
    const std::vector<Entry> expected = {
        {1, kTagTypeBool, bytesOf(BOOL(TRUE))},
        {2, kTagTypeLong, bytesOf(int32_t(-5))},
        {3, kTagTypeULong, bytesOf(uint32_t(0xFFFFFFF0u))},
        {4, kTagTypeDouble, bytesOf(2.5)},
        {5, kTagTypeGuid, bytesOf(kSomeGuid)},
        {6, kTagTypeString,
         std::string(reinterpret_cast<const char*>(OLESTR("PCIe-KX16 host card")),
                     19 * sizeof(OLECHAR))},
        {7, kTagTypeTimestamp, bytesOf(kSomeTime)},
        {8, kTagTypeString, "null"}};
    EXPECT_EQ(contents.values, expected);
    EXPECT_EQ(contents.modified, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // A nonzero BOOL is stored as true and read back as 1.
    ASSERT_EQ(m_bag->SetBool(1, 42), S_OK);
    BOOL flag = 7;
    EXPECT_EQ(m_bag->GetBool(1, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
}

TEST_F(BagTest, ASetterOfAnotherTypeChangesNothing)
{
    ASSERT_EQ(m_bag->SetLong(7, 5), S_OK);
    // Drops the mark SetLong left, so that a mark added by a refused setter would show in the
    // ClearModified after the loop.
    ASSERT_EQ(m_bag->ClearModified(), S_OK);
    // SetULong and SetDouble offer the same number 5 and are still refused: the type has to match,
    // and no conversion is tried. SetDateTime is not in the list because it answers E_NOTIMPL
    // whatever the tag holds.
    const std::function<HRESULT()> others[] = {[&] { return m_bag->SetBool(7, TRUE); },
                                               [&] { return m_bag->SetULong(7, 5); },
                                               [&] { return m_bag->SetDouble(7, 5.0); },
                                               [&] { return m_bag->SetGuid(7, kSomeGuid); },
                                               [&] { return m_bag->SetString(7, OLESTR("5")); },
                                               [&] { return m_bag->SetTimestamp(7, kSomeTime); }};
    int index = 0;
    for (const auto& set : others) {
        EXPECT_EQ(set(), CX_E_TYPE_MISMATCH) << "setter " << index++;
    }
    uint32_t type = 0;
    EXPECT_EQ(m_bag->GetTagType(7, &type), S_OK);
    EXPECT_EQ(type, kTagTypeLong);
    int32_t value = 0;
    EXPECT_EQ(m_bag->GetLong(7, &value), S_OK);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(m_bag->ClearModified(), S_FALSE) << "a refused store marks nothing";

    // The same type overwrites in place and marks the tag again.
    EXPECT_EQ(m_bag->SetLong(7, 6), S_OK);
    EXPECT_EQ(m_bag->GetLong(7, &value), S_OK);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(modifiedTagsOf(m_bag.Get()), std::vector<uint32_t>{7});
}

// How each getter treats an absent tag and a tag of another type: the result, and whether it
// wrote its out value (and with what).
TEST_F(BagTest, GettersAnswerNotFoundAndMismatchAndWriteOnlyWhereTheyMust)
{
    constexpr uint32_t kAbsent = 100;
    // No getter in the table reads a GUID, so this one tag is a mismatch for all of them; GetGuid
    // is checked on its own after the loop.
    constexpr uint32_t kHoldsGuid = 101;
    ASSERT_EQ(m_bag->SetGuid(kHoldsGuid, kSomeGuid), S_OK);
    struct Case {
        const char* name;
        // Calls the getter on a tag with an out value prefilled with a marker; answers the result
        // and whether the out value still holds the marker, or else whether it holds the
        // getter's "nothing" value.
        std::function<HRESULT(uint32_t tag, bool& untouched, bool& nothing)> get;
        // True for getters that write a nothing value even when they fail (FALSE, a null string,
        // no date); false for those that must leave the out value alone.
        bool alwaysWrites;
    };
    const Case cases[] = {{"GetLong",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               // A marker the bag does not hold: if it is still there after the
                               // call, the getter wrote nothing.
                               int32_t value = 0x5A5A;
                               const HRESULT result = m_bag->GetLong(tag, &value);
                               untouched = value == 0x5A5A;
                               // This getter has no nothing value, and the loop does not look at
                               // the flag when alwaysWrites is false.
                               nothing = false;
                               return result;
                           },
                           false},
                          {"GetULong",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               uint32_t value = 0x5A5A;
                               const HRESULT result = m_bag->GetULong(tag, &value);
                               untouched = value == 0x5A5A;
                               nothing = false;
                               return result;
                           },
                           false},
                          {"GetDouble",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               double value = 0.25;
                               const HRESULT result = m_bag->GetDouble(tag, &value);
                               untouched = value == 0.25;
                               nothing = false;
                               return result;
                           },
                           false},
                          {"GetTimestamp",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               cxSysAttrTimestampUTC value = {1, 2};
                               const HRESULT result = m_bag->GetTimestamp(tag, &value);
                               untouched = value.fraction == 1 && value.seconds == 2;
                               nothing = false;
                               return result;
                           },
                           false},
                          {"GetBool",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               // 7 is neither TRUE nor FALSE, so a written FALSE can be told from
                               // the marker.
                               BOOL value = 7;
                               const HRESULT result = m_bag->GetBool(tag, &value);
                               untouched = value == 7;
                               nothing = value == FALSE;
                               return result;
                           },
                           true},
                          {"GetString",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               // A plain array, not an allocated BSTR, so it must not reach
                               // SysFreeString. Only its address is compared, and since both
                               // probes fail, the getter has to replace it with null.
                               OLECHAR marker[] = {'x', 0};
                               BSTR value = marker;
                               const HRESULT result = m_bag->GetString(tag, &value);
                               untouched = value == marker;
                               nothing = value == nullptr;
                               return result;
                           },
                           true},
                          {"GetDateTime",
                           [&](uint32_t tag, bool& untouched, bool& nothing) {
                               cxSysAttrDateTime value = {1, 1, 1, 1, 1, 1};
                               const HRESULT result = m_bag->GetDateTime(tag, &value);
                               untouched = value.year == 1 && value.second == 1;
                               nothing = bytesOf(value) == bytesOf(confixcpp::kNoDateTime);
                               return result;
                           },
                           true}};
    for (const Case& c : cases) {
        struct Probe {
            uint32_t tag;
            HRESULT result;
        };
        // Both probes fail, for different reasons: tag 100 has no value, tag 101 has one of
        // another type. The rule for the out value is the same in both cases.
        for (const Probe probe :
             {Probe{kAbsent, CX_E_NOT_FOUND}, Probe{kHoldsGuid, CX_E_TYPE_MISMATCH}}) {
            bool untouched = false;
            bool nothing = false;
            EXPECT_EQ(c.get(probe.tag, untouched, nothing), probe.result) << c.name;
            if (c.alwaysWrites) {
                EXPECT_TRUE(nothing) << c.name << " writes its nothing value";
            } else {
                EXPECT_TRUE(untouched) << c.name << " leaves its out value alone";
            }
        }
    }
    // GetGuid reads the GUID, and refuses the absent tag without writing.
    GUID guid = {};
    EXPECT_EQ(m_bag->GetGuid(kAbsent, &guid), CX_E_NOT_FOUND);
    EXPECT_EQ(bytesOf(guid), bytesOf(GUID{}));
    EXPECT_EQ(m_bag->GetGuid(kHoldsGuid, &guid), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid, kSomeGuid));
    // GetTagType also leaves its out value alone on failure: the 77 must survive.
    uint32_t type = 77;
    EXPECT_EQ(m_bag->GetTagType(kAbsent, &type), CX_E_NOT_FOUND);
    EXPECT_EQ(type, 77u);
}

// A null out pointer of a getter is refused instead of written through.
TEST_F(BagTest, GettersRefuseANullOutPointer)
{
    // The getters that take a tag get one that holds their own type (GetDateTime reads the
    // timestamp under 7), so nothing but the null pointer can make them fail. ClearModifiedTag is
    // not listed, since its out pointer may be null.
    fillOneOfEach(m_bag.Get(), 0);
    const std::function<HRESULT()> getters[] = {[&] { return m_bag->GetTagType(1, nullptr); },
                                                [&] { return m_bag->GetBool(1, nullptr); },
                                                [&] { return m_bag->GetLong(2, nullptr); },
                                                [&] { return m_bag->GetULong(3, nullptr); },
                                                [&] { return m_bag->GetDouble(4, nullptr); },
                                                [&] { return m_bag->GetGuid(5, nullptr); },
                                                [&] { return m_bag->GetString(6, nullptr); },
                                                [&] { return m_bag->GetTimestamp(7, nullptr); },
                                                [&] { return m_bag->GetDateTime(7, nullptr); },
                                                [&] { return m_bag->EnumTags(nullptr); },
                                                [&] { return m_bag->EnumModifiedTags(nullptr); },
                                                [&] { return m_bag->Clone(nullptr); }};
    int index = 0;
    for (const auto& get : getters) {
        EXPECT_EQ(get(), E_POINTER) << "getter " << index++;
    }
}

TEST_F(BagTest, StringsAreCopiedToTheirFirstNulAndNullStaysNull)
{
    // A BSTR of length 5 with a NUL inside. SetString takes a plain character pointer and cannot
    // see that length, so it stops at the NUL and stores two characters.
    BSTR withNul = SysAllocStringLen(OLESTR("ab\0cd"), 5);
    ASSERT_EQ(m_bag->SetString(1, withNul), S_OK);
    // Freed before the bag is read: the reads below work only if the bag holds its own copy.
    SysFreeString(withNul);
    ASSERT_EQ(m_bag->SetString(2, nullptr), S_OK);
    ASSERT_EQ(m_bag->SetString(3, OLESTR("")), S_OK);

    struct Case {
        uint32_t tag;
        bool null;
        Text text;
    };
    // Tags 2 and 3 both have the string type but stay apart: the null string reads back as a null
    // BSTR, the empty one as an allocated BSTR of length 0.
    const Case cases[] = {{1, false, OLESTR("ab")}, {2, true, {}}, {3, false, {}}};
    for (const Case& c : cases) {
        uint32_t type = 0;
        EXPECT_EQ(m_bag->GetTagType(c.tag, &type), S_OK);
        EXPECT_EQ(type, kTagTypeString);
        BSTR first = nullptr;
        BSTR second = nullptr;
        EXPECT_EQ(m_bag->GetString(c.tag, &first), S_OK) << c.tag;
        EXPECT_EQ(m_bag->GetString(c.tag, &second), S_OK) << c.tag;
        EXPECT_EQ(first == nullptr, c.null) << c.tag;
        if (!c.null) {
            EXPECT_NE(first, second) << c.tag << ": every read is a copy of its own";
            EXPECT_EQ(Text(first, SysStringLen(first)), c.text) << c.tag;
        }
        // The caller owns what GetString hands out. SysFreeString accepts null, so tag 2 needs no
        // case of its own.
        SysFreeString(first);
        SysFreeString(second);
    }
}

TEST_F(BagTest, TagsAreListedInAscendingOrderFromASnapshot)
{
    CQVComPtr<IcxSysEnumPropertyTag> tags;
    // Points at an unrelated object and is not followed; it only shows that the bag overwrites it
    // with null.
    IcxSysEnumPropertyTag* out = reinterpret_cast<IcxSysEnumPropertyTag*>(&m_lives);
    EXPECT_EQ(m_bag->EnumTags(&out), S_FALSE);
    EXPECT_EQ(out, nullptr) << "an empty bag gives no enumerator";
    EXPECT_EQ(m_bag->EnumModifiedTags(&out), S_FALSE);
    EXPECT_EQ(out, nullptr);

    for (uint32_t tag : {0x1005000u, 0x10u, 0x1001000u})
        ASSERT_EQ(m_bag->SetULong(tag, tag), S_OK);
    ASSERT_EQ(m_bag->EnumTags(tags.Put()), S_OK);
    // The bag changes after the enumerator was made: the enumerator must still list 0x10 and not
    // 0x20, while the bag itself lists 0x20 and not 0x10.
    ASSERT_EQ(m_bag->RemoveTag(0x10), S_OK);
    ASSERT_EQ(m_bag->SetLong(0x20, 1), S_OK);
    EXPECT_EQ(tagsOf(tags.Get()), (std::vector<uint32_t>{0x10, 0x1001000, 0x1005000}))
        << "later changes of the bag do not show";
    EXPECT_EQ(tagsOf(m_bag.Get()), (std::vector<uint32_t>{0x20, 0x1001000, 0x1005000}));
    EXPECT_EQ(referencesOf(tags.Get()), 1u);
}

// What a bag hands out lives until the host's last Release of it, and not longer: a copy, and a
// tag enumerator, whose clone keeps the tags alive after the enumerator itself is released.
TEST_F(BagTest, WhatTheBagHandsOutEndsWithTheHostsLastRelease)
{
    // Baselines, since m_bag is already alive: the checks below look at differences, not at
    // absolute counts.
    const long bags = liveOf<CcxDynamicPropertyBag>();
    const long enumerators = liveOf<CcxSysEnumPropertyTagsSTL>();
    const long clones = liveOf<CcxEnumPropertyTagsBase>();
    ASSERT_EQ(m_bag->SetLong(1, 1), S_OK);
    ASSERT_EQ(m_bag->SetLong(2, 2), S_OK);

    // Raw pointers are used in this test so that the count each Release answers can be checked.
    IcxSysPropertyBag* copy = nullptr;
    ASSERT_EQ(m_bag->Clone(&copy), S_OK);
    EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags + 1);
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags);

    IcxSysEnumPropertyTag* tags = nullptr;
    ASSERT_EQ(m_bag->EnumModifiedTags(&tags), S_OK);
    IcxSysEnumPropertyTag* clone = nullptr;
    ASSERT_EQ(tags->Clone(&clone), S_OK);
    // The enumerator from the bag and its clone are of different classes and are counted apart.
    // The clone holds a reference to the first, which is why that one outlives the host's Release.
    EXPECT_EQ(liveOf<CcxSysEnumPropertyTagsSTL>(), enumerators + 1);
    EXPECT_EQ(liveOf<CcxEnumPropertyTagsBase>(), clones + 1);
    EXPECT_EQ(tags->Release(), 1u) << "the host's last; the clone holds the other";
    EXPECT_EQ(liveOf<CcxSysEnumPropertyTagsSTL>(), enumerators + 1);
    EXPECT_EQ(tagsOf(clone), (std::vector<uint32_t>{1, 2}));
    // The end of the clone gives up the last reference to the first enumerator, so both counts
    // fall back to their baselines.
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(liveOf<CcxSysEnumPropertyTagsSTL>(), enumerators);
    EXPECT_EQ(liveOf<CcxEnumPropertyTagsBase>(), clones);
}

TEST_F(BagTest, RemoveAndClearDropValuesWithTheirMarks)
{
    ASSERT_EQ(m_bag->SetBool(1, TRUE), S_OK);
    EXPECT_EQ(m_bag->HasTag(1), S_OK);
    EXPECT_EQ(m_bag->RemoveTag(1), S_OK);
    EXPECT_EQ(m_bag->HasTag(1), S_FALSE);
    EXPECT_EQ(m_bag->RemoveTag(1), CX_E_NOT_FOUND);
    IcxSysEnumPropertyTag* marks = nullptr;
    EXPECT_EQ(m_bag->EnumModifiedTags(&marks), S_FALSE);
    EXPECT_EQ(marks, nullptr);

    fillOneOfEach(m_bag.Get(), 10);
    EXPECT_EQ(m_bag->Clear(), S_OK);
    EXPECT_EQ(tagsOf(m_bag.Get()), std::vector<uint32_t>{});
    // Clear took the marks along with the values, so there is nothing left to unmark and the
    // answer is S_FALSE. Clear itself answers S_OK on a bag that is already empty.
    EXPECT_EQ(m_bag->ClearModified(), S_FALSE);
    EXPECT_EQ(m_bag->Clear(), S_OK);
}

TEST_F(BagTest, ModifiedMarksFollowWritesAndTheMarkingCalls)
{
    ASSERT_EQ(m_bag->SetLong(1, 1), S_OK);
    ASSERT_EQ(m_bag->SetLong(2, 2), S_OK);
    // Leaves two values without marks. The call after it shows the two answers apart: S_OK when
    // marks were cleared, S_FALSE when there were none.
    ASSERT_EQ(m_bag->ClearModified(), S_OK);
    ASSERT_EQ(m_bag->ClearModified(), S_FALSE);

    struct Step {
        const char* name;
        // Receives the address of the loop's flag. Steps that do not use it leave the -1 it was
        // set to.
        std::function<HRESULT(BOOL*)> call;
        HRESULT result;
        BOOL anyModified; // -1: the call reports nothing
        std::vector<uint32_t> marks;
    };
    // The steps share one bag and build on each other, so their order matters: the marks go from
    // none to {1}, stay so while tags 3 and 2 are tried, and are empty once 1 is cleared.
    // ClearModifiedTag reports whether a mark remains even when it answers CX_E_NOT_FOUND: TRUE
    // for tag 3 while 1 is marked, FALSE afterwards.
    const Step steps[] = {
        {"mark absent", [&](BOOL*) { return m_bag->MarkModified(3); }, CX_E_NOT_FOUND, -1, {}},
        {"mark 1", [&](BOOL*) { return m_bag->MarkModified(1); }, S_OK, -1, {1}},
        {"mark 1 again", [&](BOOL*) { return m_bag->MarkModified(1); }, S_OK, -1, {1}},
        {"clear absent",
         [&](BOOL* any) { return m_bag->ClearModifiedTag(3, any); },
         CX_E_NOT_FOUND,
         TRUE,
         {1}},
        {"clear unmarked 2",
         [&](BOOL* any) { return m_bag->ClearModifiedTag(2, any); },
         S_FALSE,
         TRUE,
         {1}},
        {"clear marked 1",
         [&](BOOL* any) { return m_bag->ClearModifiedTag(1, any); },
         S_OK,
         FALSE,
         {}},
        {"clear absent, none marked",
         [&](BOOL* any) { return m_bag->ClearModifiedTag(3, any); },
         CX_E_NOT_FOUND,
         FALSE,
         {}},
        {"clear without out",
         [&](BOOL*) { return m_bag->ClearModifiedTag(2, nullptr); },
         S_FALSE,
         -1,
         {}}};
    for (const Step& step : steps) {
        BOOL any = -1;
        EXPECT_EQ(step.call(&any), step.result) << step.name;
        EXPECT_EQ(any, step.anyModified) << step.name;
        EXPECT_EQ(modifiedTagsOf(m_bag.Get()), step.marks) << step.name;
    }
}

TEST_F(BagTest, UnlockAnswersFailWithoutAMatchingLock)
{
    // The holds go 0, 1, 2, 1, 0. Locks nest, each needs its own Unlock, and an Unlock at 0 fails
    // without upsetting the count for the Locks that follow.
    EXPECT_EQ(m_bag->Unlock(), E_FAIL);
    EXPECT_EQ(m_bag->Lock(), S_OK);
    EXPECT_EQ(m_bag->Lock(), S_OK);
    EXPECT_EQ(m_bag->SetLong(1, 1), S_OK) << "the holder's own calls go through";
    EXPECT_EQ(m_bag->Unlock(), S_OK);
    EXPECT_EQ(m_bag->Unlock(), S_OK);
    EXPECT_EQ(m_bag->Unlock(), E_FAIL);
}

TEST_F(BagTest, DateTimeIsTheTimestampInLocalCalendarTime)
{
    ASSERT_EQ(m_bag->SetTimestamp(1, {0, 0}), S_OK);
    ASSERT_EQ(m_bag->SetTimestamp(2, kSomeTime), S_OK);
    cxSysAttrDateTime none = {};
    EXPECT_EQ(m_bag->GetDateTime(1, &none), S_OK);
    EXPECT_EQ(bytesOf(none), bytesOf(confixcpp::kNoDateTime)) << "the zero time is no time";

    // Half a second past 12:34:56 rounds to the even second, 56.
    const std::tm expected = qv::dsc::AbsTimeToLocalTime({0, kSomeTime.seconds}, false);
    cxSysAttrDateTime local = {};
    EXPECT_EQ(m_bag->GetDateTime(2, &local), S_OK);
    // std::tm counts years from 1900 and months from 0, while the bag's date uses the full year
    // and months from 1. The expected fields are computed in local time, so the test does not
    // depend on the machine's time zone.
    EXPECT_EQ(local.year, expected.tm_year + 1900);
    EXPECT_EQ(local.month, expected.tm_mon + 1);
    EXPECT_EQ(local.day, expected.tm_mday);
    EXPECT_EQ(local.hour, expected.tm_hour);
    EXPECT_EQ(local.minute, expected.tm_min);
    EXPECT_EQ(local.second, 56);
}

TEST_F(BagTest, SetDateTimeIsNotSupported)
{
    const cxSysAttrDateTime when = {2024, 6, 15, 12, 0, 0};
    // A valid date and a null pointer get the same answer, and nothing is stored under either tag.
    EXPECT_EQ(m_bag->SetDateTime(1, &when), E_NOTIMPL);
    EXPECT_EQ(m_bag->SetDateTime(2, nullptr), E_NOTIMPL);
    EXPECT_EQ(m_bag->HasTag(1), S_FALSE);
    ASSERT_EQ(m_bag->SetLong(3, 3), S_OK);
    // What the tag holds does not matter either: a long there gives E_NOTIMPL, not
    // CX_E_TYPE_MISMATCH, and the tag keeps its type.
    EXPECT_EQ(m_bag->SetDateTime(3, &when), E_NOTIMPL);
    uint32_t type = 0;
    EXPECT_EQ(m_bag->GetTagType(3, &type), S_OK);
    EXPECT_EQ(type, kTagTypeLong);
}

} // namespace
} // namespace propbagtest
