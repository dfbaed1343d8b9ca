/*
 * Tests the handle from both sides: values go in through its setters and are read back through the
 * raw bag interface, and the reverse for a null string. Failures are compared by the code that the
 * exception carries. Counts of live bags and of references show who owns the bag and its copies.
 * The last tests refuse memory, where a failing creation throws a plain long but later calls throw
 * exception objects.
 */
#include "confixcpp/propbag/property_bag_handle.h"

#include "bag_test_support.h"
#include "confixcpp/exceptions.h"
#include "confixcpp/hresult_exception.h"
#include "confixcpp/to_result.h"
#include "propbag_test_support.h"

#include <failing_allocator.h>

#include <qvkylcfe/cxenum.h>
#include <qvkylcfe/cxpropbag.h>
#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace confixcpp {
namespace {

using propbagtest::contentsOf;
using propbagtest::kSomeGuid;
using propbagtest::liveOf;
using propbagtest::referencesOf;

// The result code of the HResultException body throws; 0 when it throws none.
template <typename Body> int32_t thrownCode(Body&& body)
{
    // Only HResultException and what derives from it is turned into a code; any other exception
    // leaves and fails the test.
    try {
        body();
    } catch (const HResultException& failure) {
        EXPECT_NE(std::string(failure.statusText()).find("\"component\":\"qvkylcfe\""),
                  std::string::npos)
            << failure.statusText();
        return failure.code();
    }
    return 0;
}

TEST(PropertyBagHandleTest, FillsANewBagOfItsOwn)
{
    PropertyBagHandle bag;
    ASSERT_NE(bag.Get(), nullptr);
    // referencesOf takes a reference and drops it again, so 1 means that the handle's own is the
    // only one.
    EXPECT_EQ(referencesOf(bag.Get()), 1u);
    EXPECT_EQ(bag.Get()->HasTag(1), S_FALSE);

    bag.SetBool(1, true);
    bag.SetLong(2, -2);
    bag.SetULong(3, 3);
    bag.SetGuid(5, kSomeGuid);
    bag.SetString(6, "PCIe-KX16 \xE2\x82\xAC");
    BOOL flag = FALSE;
    EXPECT_EQ(bag.Get()->GetBool(1, &flag), S_OK);
    EXPECT_EQ(flag, TRUE);
    int32_t number = 0;
    EXPECT_EQ(bag.Get()->GetLong(2, &number), S_OK);
    EXPECT_EQ(number, -2);
    GUID guid = {};
    EXPECT_EQ(bag.Get()->GetGuid(5, &guid), S_OK);
    EXPECT_TRUE(IsEqualGUID(guid, kSomeGuid));
    BSTR wide = nullptr;
    ASSERT_EQ(bag.Get()->GetString(6, &wide), S_OK);
    // Ten ASCII characters and the euro sign make 11 units, although the sign takes three bytes in
    // UTF-8; it therefore stands at index 10.
    EXPECT_EQ(SysStringLen(wide), 11u) << "the euro sign is one UTF-16 unit";
    EXPECT_EQ(wide[10], OLECHAR(0x20AC));
    // GetString on the raw interface leaves the string to its caller, whereas the handle's
    // GetString returns a std::string.
    SysFreeString(wide);
    EXPECT_EQ(bag.GetString(6), "PCIe-KX16 \xE2\x82\xAC");
}

TEST(PropertyBagHandleTest, FailingResultsBecomeExceptionsWithTheirCode)
{
    PropertyBagHandle bag;
    bag.SetLong(7, 5);
    // Goes to the bag directly, because the handle's SetString takes a string_view and always
    // passes on a string, never null.
    bag.Get()->SetString(8, nullptr);
    struct Case {
        const char* name;
        std::function<void()> call;
        int32_t code;
    };
    // Tag 7 holds a long and tag 8 a null string throughout. A code of 0 stands for no exception:
    // a null string reads as empty text. In the last case the copy itself succeeds but does not
    // answer the interface asked for, which gives E_UNEXPECTED.
    const Case cases[] = {
        {"bool over long", [&] { bag.SetBool(7, true); }, CX_E_TYPE_MISMATCH},
        {"unsigned over long", [&] { bag.SetULong(7, 5); }, CX_E_TYPE_MISMATCH},
        {"GUID over long", [&] { bag.SetGuid(7, kSomeGuid); }, CX_E_TYPE_MISMATCH},
        {"string over long", [&] { bag.SetString(7, "5"); }, CX_E_TYPE_MISMATCH},
        {"long over string", [&] { bag.SetLong(8, 5); }, CX_E_TYPE_MISMATCH},
        {"string of a long", [&] { (void)bag.GetString(7); }, CX_E_TYPE_MISMATCH},
        {"string of nothing", [&] { (void)bag.GetString(9); }, CX_E_NOT_FOUND},
        {"null string", [&] { EXPECT_EQ(bag.GetString(8), ""); }, 0},
        {"copy as an enumerator", [&] { (void)bag.CopyAs<IcxSysEnumPropertyTag>(); },
         E_UNEXPECTED}};
    for (const Case& c : cases) {
        EXPECT_EQ(thrownCode(c.call), c.code) << c.name;
    }
    int32_t value = 0;
    // The refused writes must have left the old value and its type in place.
    EXPECT_EQ(bag.Get()->GetLong(7, &value), S_OK);
    EXPECT_EQ(value, 5);
}

TEST(PropertyBagHandleTest, CopyAsHandsOutAnUnmarkedCopyThroughTheAskedInterface)
{
    PropertyBagHandle bag;
    bag.SetLong(1, 1);
    bag.SetString(2, "two");
    CQVComPtr<IcxSysPropertyBag2> copy = bag.CopyAs<IcxSysPropertyBag2>();
    ASSERT_TRUE(copy);
    EXPECT_NE(static_cast<void*>(copy.Get()), static_cast<void*>(bag.Get()));
    // Checked before the query below, which adds a reference of its own to the copy.
    EXPECT_EQ(referencesOf(copy.Get()), 1u) << "the caller holds the only reference";
    CQVComPtr<IcxSysPropertyBag4> newest;
    ASSERT_EQ(copy.As(newest), S_OK);
    const propbagtest::Contents copied = contentsOf(newest.Get());
    EXPECT_EQ(copied.values, contentsOf(bag.Get()).values);
    // The source was only just filled through its setters, and its copy must carry the values
    // without any modified marks.
    EXPECT_TRUE(copied.modified.empty());
}

TEST(PropertyBagHandleTest, TheBagEndsWithTheHandleAndACopyWithItsHolder)
{
    // Counted relative to the bags already alive, so that the test does not depend on there being
    // none.
    const long bags = liveOf<CcxDynamicPropertyBag>();
    CQVComPtr<IcxSysPropertyBag> copy;
    {
        PropertyBagHandle bag;
        bag.SetLong(1, 1);
        EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags + 1);
        copy = bag.CopyAs<IcxSysPropertyBag>();
        EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags + 2);
    }
    // The inner block has destroyed the handle and its bag; only the copy remains above the
    // starting count.
    EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags + 1) << "the copy outlives the handle";
    int32_t value = 0;
    EXPECT_EQ(copy->GetLong(1, &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(copy.Detach()->Release(), 0u);
    EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags);
}

// A bag made inside a host operation, whose guard answers the refused creation: E_OUTOFMEMORY on
// both platforms, not the E_FAIL of a code thrown as an int.
TEST(PropertyBagHandleTest, ARefusedCreationAnswersOutOfMemoryAtTheHostBoundary)
{
    const long bags = liveOf<CcxDynamicPropertyBag>();
    int32_t result = S_OK;
    {
        qvtest::ScopedAllocationFailure failure(0);
        try {
            PropertyBagHandle bag;
        } catch (...) {
            // toResult is handed no exception, so it has to be called inside the handler, while
            // the exception is still the current one.
            result = toResult(nullptr);
        }
    }
    EXPECT_EQ(result, E_OUTOFMEMORY);
    EXPECT_EQ(liveOf<CcxDynamicPropertyBag>(), bags);
}

TEST(PropertyBagHandleTest, RunningOutOfMemoryThrows)
{
    long created = 0;
    {
        qvtest::ScopedAllocationFailure failure(0);
        // Creation reports through a thrown long, not HResultException, so it needs a handler of
        // exactly that type.
        try {
            PropertyBagHandle bag;
        } catch (long result) {
            created = result;
        }
    }
    EXPECT_EQ(created, long(E_OUTOFMEMORY));

    // Made and filled before the failures begin, so that each attempt works on a bag that exists.
    PropertyBagHandle bag;
    bag.SetString(1, "one");
    qvtest::forEachAllocationFailure(
        [&] {
            // Refused memory may surface as std::bad_alloc from the strings on this side or as
            // E_OUTOFMEMORY from the bag; both are accepted, and any other exception leaves the
            // lambda.
            try {
                (void)bag.CopyAs<IcxSysPropertyBag>();
                // Later rounds may find tag 2 already set, which is allowed because it holds a
                // string again.
                bag.SetString(2, "a text long enough to need memory of its own");
                EXPECT_EQ(bag.GetString(2), "a text long enough to need memory of its own");
            } catch (const std::bad_alloc&) {
            } catch (const HResultException& failure) {
                EXPECT_EQ(failure.code(), E_OUTOFMEMORY);
            }
        },
        [](bool) {});
    // Whichever attempt failed, a value stored earlier must be untouched.
    EXPECT_EQ(bag.GetString(1), "one");
}

} // namespace
} // namespace confixcpp
