/*
 * Exercises a vector of strings through its buffer growth, exact reservation, copying, moving and
 * refused allocations. Capacities are compared exactly, so a change of growth policy fails here
 * even when the contents stay right. Each test builds its own vectors, so none depends on
 * another's state or order.
 */
#include "qv/dsc/vector.h"

#include "qv/dsc/exception.h"
#include "qv/dsc/string_base.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <utility>

namespace qv::dsc {
namespace {

using Names = Vector<StringBase>;

TEST(DscVector, GrowsToTwiceTheCapacityPlusOne)
{
    Names names;
    EXPECT_EQ(names.capacity(), 0u);
    // A push into a full buffer makes room for 2 * capacity + 1 elements: 0 gives 1, 1 gives 3, 3
    // gives 7, and the eighth push finds 7 full and gives 15.
    const uint32_t capacities[] = {1, 3, 3, 7, 7, 7, 7, 15};
    for (uint32_t expected : capacities) {
        names.push_back(StringBase(OLESTR("name")));
        EXPECT_EQ(names.capacity(), expected) << "after " << names.size();
    }
    for (const StringBase& name : names)
        EXPECT_EQ(name, StringBase(OLESTR("name")));
}

TEST(DscVector, ReservesExactly)
{
    Names names;
    names.reserve(5);
    EXPECT_EQ(names.capacity(), 5u);
    names.reserve(3);
    EXPECT_EQ(names.capacity(), 5u);
    names.push_back(StringBase(OLESTR("a")));
    // One element in a buffer of 5: asking for 6 gives exactly 6, not the 11 that growth by
    // push_back would give.
    names.reserve(6);
    EXPECT_EQ(names.capacity(), 6u);
    EXPECT_EQ(names[0], StringBase(OLESTR("a")));
}

TEST(DscVector, BuffersBeyondFourGigabytesAreOutOfRange)
{
    Names names;
    names.push_back(StringBase(OLESTR("kept")));
    // The division rounds down, so one more is the smallest count whose bytes exceed UINT32_MAX.
    // With 8-byte elements that is 536870912, whose 2^32 bytes would wrap to 0 in 32 bits.
    EXPECT_THROW(names.reserve(UINT32_MAX / sizeof(StringBase) + 1), exception::OutOfRange);
    EXPECT_EQ(names.size(), 1u);
    EXPECT_EQ(names.capacity(), 1u);
    EXPECT_EQ(names[0], StringBase(OLESTR("kept")));
}

TEST(DscVector, ElementsAreCopiesOfWhatWasHandedIn)
{
    StringBase name(OLESTR("first"));
    Names names;
    names.push_back(name);
    name.append(OLESTR(" changed"));
    EXPECT_EQ(names[0], StringBase(OLESTR("first")));

    // An element of the vector itself, copied while the buffer grows.
    names.push_back(names[0]);
    // Size 2 is below capacity 3 now, so this self-copy needs no new buffer, unlike the one before
    // it.
    names.push_back(names[1]);
    ASSERT_EQ(names.size(), 3u);
    for (const StringBase& element : names)
        EXPECT_EQ(element, StringBase(OLESTR("first")));
}

TEST(DscVector, CopiesAndMoves)
{
    Names names;
    names.push_back(StringBase(OLESTR("a")));
    names.push_back(StringBase(OLESTR("b")));

    Names copy(names);
    EXPECT_EQ(copy.size(), 2u);
    // The source has grown to 3, but its copy gets room for just the two elements.
    EXPECT_EQ(copy.capacity(), 2u);
    EXPECT_EQ(copy[1], StringBase(OLESTR("b")));

    Names moved(std::move(names));
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(moved.size(), 2u);

    names = moved;
    EXPECT_EQ(names.size(), 2u);
    moved = std::move(copy);
    EXPECT_EQ(moved[0], StringBase(OLESTR("a")));
    moved.clear();
    EXPECT_TRUE(moved.empty());
}

// A full vector grows: both the new buffer and the copy of the element may be refused, and
// either way the vector stays as it was.
TEST(DscVector, RefusedAllocationLeavesTheVectorAsItWas)
{
    // Both strings are built before the rounds start, so no refusal can strike while making them.
    const StringBase one(OLESTR("one"));
    const StringBase added(OLESTR("two"));
    Names names;
    names.push_back(one);
    bool threw = false;
    qvtest::forEachAllocationFailure(
        [&] {
            threw = false;
            try {
                names.push_back(added);
            } catch (const std::bad_alloc&) {
                threw = true;
                EXPECT_EQ(names.size(), 1u);
                EXPECT_EQ(names.capacity(), 1u);
                EXPECT_EQ(names[0], one);
            }
        },
        [&](bool refused) { EXPECT_EQ(threw, refused); });
    // The rounds share one vector, so a size of 2 also shows that no refused round left an element
    // behind.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], added);

    Names copy;
    qvtest::forEachAllocationFailure(
        [&] {
            try {
                copy = names;
            } catch (const std::bad_alloc&) {
                EXPECT_TRUE(copy.empty());
            }
        },
        [](bool) {});
    EXPECT_EQ(copy.size(), 2u);
}

} // namespace
} // namespace qv::dsc
