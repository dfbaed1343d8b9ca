// Running out of memory in every operation of a bag that allocates: the operation answers
// E_OUTOFMEMORY and the bag is as it was (a copy keeps what it copied before it stopped).
#include "confixcpp/propbag/dynamic_property_bag.h"

#include "bag_test_support.h"
#include "confixcpp/propbag/enum_property_tags.h"
#include "propbag_test_support.h"

#include <failing_allocator.h>

#include <qvkylcfe/cxpropbag.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace propbagtest {
namespace {

// A bag with one value of every type under 0x100 ..., the long (0x102) and the string (0x106)
// not marked modified.
class BagFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fillOneOfEach(m_bag.Get(), 0x100);
        BOOL any = FALSE;
        ASSERT_EQ(m_bag->ClearModifiedTag(0x102, &any), S_OK);
        ASSERT_EQ(m_bag->ClearModifiedTag(0x106, &any), S_OK);
        m_before = contentsOf(m_bag.Get());
    }

    // The bags and tag enumerators that exist, whoever made them.
    static long liveObjects()
    {
        return liveOf<CcxDynamicPropertyBag>() + liveOf<CcxSysEnumPropertyTagsSTL>() +
               liveOf<CcxEnumPropertyTagsBase>();
    }

    // Runs call with 0, 1, 2 ... allocations allowed until it succeeds: each refused run must
    // answer E_OUTOFMEMORY, leave the bag as it was and leave no object behind; the run that
    // succeeds answers S_OK.
    void expectAllOrNothing(const char* name, const std::function<HRESULT()>& call)
    {
        HRESULT result = S_OK;
        const long objects = liveObjects();
        const long runs =
            qvtest::forEachAllocationFailure([&] { result = call(); },
                                             [&](bool refused) {
                                                 if (refused) {
                                                     EXPECT_EQ(result, E_OUTOFMEMORY) << name;
                                                     EXPECT_EQ(contentsOf(m_bag.Get()), m_before)
                                                         << name;
                                                     EXPECT_EQ(liveObjects(), objects) << name;
                                                 } else {
                                                     EXPECT_EQ(result, S_OK) << name;
                                                 }
                                             });
        m_refusals += runs - 1;
    }

    CQVComPtr<IcxSysPropertyBag4> m_bag = newBag();
    Contents m_before;
    long m_refusals = 0;
};

TEST_F(BagFailureTest, ASetterThatRunsOutOfMemoryChangesNeitherValuesNorMarks)
{
    struct Case {
        const char* name;
        std::function<HRESULT(IcxSysPropertyBag4*)> set;
    };
    const Case cases[] = {
        {"new bool", [](IcxSysPropertyBag4* bag) { return bag->SetBool(1, TRUE); }},
        {"new long", [](IcxSysPropertyBag4* bag) { return bag->SetLong(2, 2); }},
        {"new unsigned long", [](IcxSysPropertyBag4* bag) { return bag->SetULong(3, 3); }},
        {"new double", [](IcxSysPropertyBag4* bag) { return bag->SetDouble(4, 4.0); }},
        {"new GUID", [](IcxSysPropertyBag4* bag) { return bag->SetGuid(5, kSomeGuid); }},
        {"new string", [](IcxSysPropertyBag4* bag) { return bag->SetString(6, OLESTR("six")); }},
        {"new timestamp", [](IcxSysPropertyBag4* bag) { return bag->SetTimestamp(7, kSomeTime); }},
        // Overwrites of a value whose tag must be marked again, or whose new text is copied.
        {"unmarked long", [](IcxSysPropertyBag4* bag) { return bag->SetLong(0x102, 7); }},
        {"unmarked string",
         [](IcxSysPropertyBag4* bag) { return bag->SetString(0x106, OLESTR("replaced")); }},
        {"marked string",
         [](IcxSysPropertyBag4* bag) { return bag->SetString(0x108, OLESTR("was null")); }},
        {"mark", [](IcxSysPropertyBag4* bag) { return bag->MarkModified(0x102); }}};
    for (const Case& c : cases) {
        expectAllOrNothing(c.name, [&] { return c.set(m_bag.Get()); });
        ASSERT_EQ(m_bag->Clear(), S_OK);
        fillOneOfEach(m_bag.Get(), 0x100);
        BOOL any = FALSE;
        ASSERT_EQ(m_bag->ClearModifiedTag(0x102, &any), S_OK);
        ASSERT_EQ(m_bag->ClearModifiedTag(0x106, &any), S_OK);
    }
    EXPECT_GT(m_refusals, 0) << "some allocation was refused";
}

TEST_F(BagFailureTest, EnumeratorsThatCannotBeMadeLeaveTheOutPointerNull)
{
    using Enumerate = HRESULT (STDMETHODCALLTYPE IcxSysPropertyBag4::*)(IcxSysEnumPropertyTag**);
    const Enumerate calls[] = {&IcxSysPropertyBag4::EnumTags,
                               &IcxSysPropertyBag4::EnumModifiedTags};
    for (Enumerate enumerate : calls) {
        CQVComPtr<IcxSysEnumPropertyTag> tags;
        expectAllOrNothing("enumerate", [&] {
            IcxSysEnumPropertyTag* made = reinterpret_cast<IcxSysEnumPropertyTag*>(this);
            const HRESULT result = (m_bag.Get()->*enumerate)(&made);
            EXPECT_EQ(made == nullptr, FAILED(result));
            tags.Attach(made);
            return result;
        });
        EXPECT_FALSE(tagsOf(tags.Get()).empty());
    }
    EXPECT_GT(m_refusals, 0);
}

TEST_F(BagFailureTest, ACloneThatCannotBeMadeIsNotHandedOut)
{
    CQVComPtr<IcxSysPropertyBag> copy;
    expectAllOrNothing("clone", [&] {
        IcxSysPropertyBag* made = m_bag.Get();
        const HRESULT result = m_bag->Clone(&made);
        EXPECT_EQ(made == nullptr, FAILED(result));
        copy.Attach(made);
        return result;
    });
    ASSERT_TRUE(copy);
    CQVComPtr<IcxSysPropertyBag3> newer;
    ASSERT_EQ(copy.As(newer), S_OK);
    EXPECT_EQ(contentsOf(newer.Get()).values, m_before.values);
    EXPECT_GT(m_refusals, 0);
}

TEST_F(BagFailureTest, AStringThatCannotBeCopiedOutIsNull)
{
    BSTR text = nullptr;
    expectAllOrNothing("get string", [&] {
        text = reinterpret_cast<BSTR>(this);
        const HRESULT result = m_bag->GetString(0x106, &text);
        EXPECT_EQ(text == nullptr, FAILED(result));
        return result;
    });
    EXPECT_EQ(SysStringLen(text), 19u);
    SysFreeString(text);
}

// CopyFrom clears the target first and keeps what it copied when it stops: the values it holds
// then are the first ones of the source, each as the source holds it.
TEST_F(BagFailureTest, ACopyThatRunsOutOfMemoryKeepsWhatItCopied)
{
    CQVComPtr<CcxDynamicPropertyBagObject> target = newBagObject();
    HRESULT result = S_OK;
    long refusals = 0;
    qvtest::forEachAllocationFailure(
        [&] {
            target->SetLong(0x999, 1);
            result = target->CopyFrom(m_bag.Get());
        },
        [&](bool refused) {
            const Contents copied = contentsOf(target.Get());
            if (!refused) {
                EXPECT_EQ(result, S_OK);
                EXPECT_EQ(copied, m_before);
                return;
            }
            ++refusals;
            if (result == S_OK) return; // only the preparing SetLong was refused
            EXPECT_EQ(result, E_OUTOFMEMORY);
            ASSERT_LE(copied.values.size(), m_before.values.size());
            EXPECT_TRUE(
                std::equal(copied.values.begin(), copied.values.end(), m_before.values.begin()));
            for (uint32_t tag : copied.modified)
                EXPECT_EQ(target->HasTag(tag), S_OK) << "every marked tag has a value";
        });
    EXPECT_GT(refusals, 0);
}

} // namespace
} // namespace propbagtest
