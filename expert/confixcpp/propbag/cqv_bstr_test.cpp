/*
 * Exercises the string wrapper's copying, attaching, detaching, assigning and moving, comparing
 * pointers wherever it matters who owns the string. The last test repeats two assignments under
 * refused allocations and checks what the wrapper still holds.
 */
#include "confixcpp/propbag/cqv_bstr.h"

#include <failing_allocator.h>

#include <gtest/gtest.h>

#include <new>
#include <utility>

namespace {

TEST(CqvBStrTest, CopiesEndAtTheFirstNulAndNullStaysNull)
{
    // Six units, but the copy stops at the zero in third place, so the expected length is 2.
    const OLECHAR withNul[] = {'a', 'b', 0, 'c', 'd', 0};
    struct Case {
        const char* name;
        const OLECHAR* source;
        const OLECHAR* expected; // null: the wrapper stays null
        UINT length;
    };
    const Case cases[] = {{"null", nullptr, nullptr, 0},
                          {"empty", OLESTR(""), OLESTR(""), 0},
                          {"text", OLESTR("KX16"), OLESTR("KX16"), 4},
                          {"embedded NUL", withNul, OLESTR("ab"), 2}};
    for (const Case& c : cases) {
        const CqvBStr copy(c.source);
        EXPECT_EQ(copy.Length(), c.length) << c.name;
        if (c.expected == nullptr) {
            EXPECT_EQ(copy.Get(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(copy.Get(), nullptr) << c.name;
        EXPECT_NE(copy.Get(), c.source) << c.name << ": a copy, not the source";
        // One unit more than the length is compared, so the terminating NUL is checked too: 5
        // units for KX16.
        EXPECT_EQ(std::char_traits<OLECHAR>::compare(copy.Get(), c.expected, c.length + 1), 0)
            << c.name;
    }
}

TEST(CqvBStrTest, AttachTakesThePointerOverAndDetachHandsItBack)
{
    BSTR made = SysAllocString(OLESTR("taken"));
    CqvBStr owner(made, true);
    EXPECT_EQ(owner.Get(), made);
    BSTR back = owner.Detach();
    EXPECT_EQ(back, made);
    EXPECT_EQ(owner.Get(), nullptr);
    SysFreeString(back);

    const OLECHAR text[] = {'c', 'o', 'p', 'y', 0};
    // The array is no BSTR and must not be freed; with attach false it is only read, which also
    // makes the cast harmless.
    CqvBStr copied(const_cast<OLECHAR*>(text), false);
    EXPECT_NE(copied.Get(), text);
    EXPECT_EQ(copied.Length(), 4u);
}

TEST(CqvBStrTest, AssignmentCopiesAndSurvivesItsOwnText)
{
    CqvBStr text(OLESTR("first"));
    text = OLESTR("second one");
    EXPECT_EQ(text.Length(), 10u);
    text = text.Get(); // the copy is made before the old string goes
    EXPECT_EQ(text.Length(), 10u);
    EXPECT_EQ(std::char_traits<OLECHAR>::compare(text.Get(), OLESTR("second one"), 11), 0);
    text = static_cast<const OLECHAR*>(nullptr);
    EXPECT_EQ(text.Get(), nullptr);

    CqvBStr source(OLESTR("moved"));
    BSTR inside = source.Get();
    CqvBStr target(std::move(source));
    // The same address shows that the move handed the string over without a copy.
    EXPECT_EQ(target.Get(), inside);
    EXPECT_EQ(source.Get(), nullptr);
}

// SysAllocString is on the free store only off Windows; there the refusal reaches the wrapper.
TEST(CqvBStrTest, ARefusedCopyThrowsAndAFailedAssignmentKeepsTheOldText)
{
    CqvBStr text(OLESTR("kept"));
    bool threw = false;
    qvtest::forEachAllocationFailure(
        [&] {
            try {
                text = OLESTR("replacement");
                // The second assignment gives the refusal another place to strike: refused here,
                // the wrapper still holds the text of the first.
                text = OLESTR("kept");
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        },
        [&](bool refused) {
            if (refused) {
                EXPECT_TRUE(threw);
            }
            ASSERT_NE(text.Get(), nullptr);
            // 4 is the length of "kept" and 11 that of "replacement".
            const bool kept = text.Length() == 4 || text.Length() == 11;
            EXPECT_TRUE(kept) << "the wrapper holds one of the two whole texts";
            // Reset for the next round, since text and threw outlive each one.
            threw = false;
        });
}

} // namespace
