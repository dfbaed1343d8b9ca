/*
 * Exercises StringBase through its public interface, reading the capacity after most operations
 * because it shows which buffer rule was applied. Small helpers build strings whose capacity is
 * known in advance: one goes through the growth rule, the other through the exact-size
 * constructor. Later tests cover arguments that point into the string itself, lengths past the
 * limits and moved-from strings. The last test repeats operations under refused allocations and
 * compares the string with a snapshot of text and capacity taken beforehand.
 */
#include "qv/dsc/string_base.h"

#include "qv/dsc/exception.h"

#include "failing_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <new>
#include <utility>

namespace qv::dsc {
namespace {

// Builds the copy from begin and end, so the length comes from size() and not from the NUL. The
// copy may allocate, which is why the refused-allocation test takes it before its runs start.
tWideString textOf(const StringBase& s)
{
    return tWideString(s.begin(), s.end());
}

// Appends to an empty string of capacity 0, so any count above zero goes through the growth rule:
// 5 units leave a capacity of 10.
StringBase repeated(std::size_t count, tWideChar unit)
{
    StringBase s;
    s.append(count, unit);
    return s;
}

// A string of exactly length units in a buffer of exactly length + 1.
StringBase exactly(std::size_t length, tWideChar unit)
{
    // The temporary lives until the constructor has copied its text. The unit must not be zero, or
    // the constructor would stop at the first one.
    return StringBase(tWideString(length, unit).c_str());
}

// Compares without allocating, for use while allocations are refused.
bool holdsText(const StringBase& s, const tWideString& text)
{
    // The extra unit brings the terminating NUL into the comparison. Sizes are compared first, so
    // the read stays within both texts.
    return s.size() == text.size() &&
           tWideString::traits_type::compare(s.c_str(), text.c_str(), text.size() + 1) == 0;
}

void expectTerminated(const StringBase& s)
{
    // Reads one unit past the text, which the class keeps in the buffer although capacity() does
    // not count it.
    EXPECT_EQ(s.c_str()[s.size()], 0);
}

TEST(StringBase, StartsEmptyWithTheNulOnly)
{
    const StringBase s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 0u);
    expectTerminated(s);
}

TEST(StringBase, IsMadeFromTextInABufferOfExactSize)
{
    const StringBase s(OLESTR("abc"));
    EXPECT_EQ(textOf(s), tWideString(OLESTR("abc")));
    EXPECT_EQ(s.capacity(), 3u);
    expectTerminated(s);

    const StringBase none(static_cast<const tWideChar*>(nullptr));
    EXPECT_TRUE(none.empty());
    expectTerminated(none);
}

TEST(StringBase, CopiesAreSeparateAndExact)
{
    StringBase original = repeated(5, 'x'); // capacity 10 from the growth rule
    const StringBase copy(original);
    EXPECT_EQ(copy, original);
    // The copy is sized by the length of 5, not by the source's capacity of 10.
    EXPECT_EQ(copy.capacity(), 5u);
    original.append(OLESTR("y"));
    EXPECT_EQ(textOf(copy), tWideString(OLESTR("xxxxx")));
}

TEST(StringBase, AssignReplacesTheBufferWhenTooSmallOrMoreThanTwiceTooLarge)
{
    struct Case {
        std::size_t before;
        std::size_t assigned;
        uint32_t capacity;
    };
    // A buffer is replaced when before < assigned or before > 2 * assigned. For {10, 5} 10 > 10 is
    // false and the buffer stays; for {10, 4} 10 > 8 replaces it; for {4, 0} 4 > 0 leaves just the
    // NUL.
    const Case cases[] = {
        {100, 3, 3}, // shrinks: four units with the NUL
        {10, 5, 10}, // exactly twice the length is kept
        {10, 4, 4},  // more than twice
        {3, 10, 10}, // grows to exactly the length
        {5, 5, 5},   //
        {4, 0, 0},   // the empty text
        {0, 0, 0},   //
    };
    for (const Case& c : cases) {
        // The starting capacity has to equal c.before for the table to hold, so the string cannot
        // come from repeated(), which would double it.
        StringBase s = exactly(c.before, 'a');
        const tWideString text(c.assigned, 'b');
        s.assign(text.c_str());
        EXPECT_EQ(textOf(s), text) << c.before << " then " << c.assigned;
        EXPECT_EQ(s.capacity(), c.capacity) << c.before << " then " << c.assigned;
        expectTerminated(s);
    }
}

TEST(StringBase, AssignTakesPartsOfItself)
{
    StringBase moved(OLESTR("abcdefghij"));
    // The new length is 2 and 10 > 4, so the buffer shrinks. The old buffer has to outlive the
    // copy, since the source text lies in it.
    moved.assign(moved.c_str() + 8); // a new buffer replaces the one the text is in
    EXPECT_EQ(textOf(moved), tWideString(OLESTR("ij")));
    EXPECT_EQ(moved.capacity(), 2u);

    StringBase inPlace(OLESTR("abcdef"));
    // The new length is 4 and 6 > 8 is false, so the text moves down two units within its buffer.
    // Source and destination overlap, which a plain memcpy does not allow.
    inPlace.assign(inPlace.c_str() + 2); // kept buffer, overlapping move
    EXPECT_EQ(textOf(inPlace), tWideString(OLESTR("cdef")));
    EXPECT_EQ(inPlace.capacity(), 6u);

    StringBase self(OLESTR("same"));
    const StringBase& alias = self;
    // Going through the alias makes this a self-assignment that compilers do not warn about.
    self = alias;
    EXPECT_EQ(textOf(self), tWideString(OLESTR("same")));
    self.assign(nullptr);
    EXPECT_TRUE(self.empty());
}

TEST(StringBase, AppendGrowsToTwiceTheNeededLength)
{
    StringBase s(OLESTR("abc"));
    s.append(OLESTR("de")); // needs 5: room for 10
    EXPECT_EQ(s.capacity(), 10u);
    s.append(OLESTR("fgh")); // fits
    EXPECT_EQ(s.capacity(), 10u);
    // 8 + 3 = 11 exceeds the capacity of 10, so this append moves the buffer a second time.
    s.append(3, 'x'); // needs 11: room for 22
    EXPECT_EQ(s.capacity(), 22u);
    EXPECT_EQ(textOf(s), tWideString(OLESTR("abcdefghxxx")));
    expectTerminated(s);

    s.append(static_cast<const tWideChar*>(nullptr));
    s.append(OLESTR(""));
    s.append(0, 'z');
    EXPECT_EQ(textOf(s), tWideString(OLESTR("abcdefghxxx")));
}

TEST(StringBase, AppendsItsOwnText)
{
    StringBase grown(OLESTR("abc")); // full: the text moves with the buffer
    // Needs 6 units with room for 3, so the buffer becomes one of 12 while the argument still
    // points into the old one.
    grown.append(grown.c_str());
    EXPECT_EQ(textOf(grown), tWideString(OLESTR("abcabc")));

    // Appends "bc", and 8 units fit in 12. The first unit written replaces the NUL that ends the
    // source, so the length must be known before copying; a copy that looked for the NUL on the
    // way would run on.
    grown.append(grown.c_str() + 4); // room to spare: written in place
    EXPECT_EQ(textOf(grown), tWideString(OLESTR("abcabcbc")));

    StringBase twice(OLESTR("xy"));
    // The first append needs 4 units and grows the buffer from 2 to 8; the second needs exactly 8
    // and fills it without moving.
    twice.append(twice);
    twice += twice;
    EXPECT_EQ(textOf(twice), tWideString(OLESTR("xyxyxyxy")));
    expectTerminated(twice);
}

TEST(StringBase, AppendBeyondTheLengthLimitsThrowsAndKeepsTheText)
{
    StringBase s(OLESTR("ab"));
    // With the two units already present, the first count is one past kMaxGrownLength. In 32-bit
    // arithmetic UINT32_MAX - 1 would wrap to a length of 0 and 1 << 32 would shrink to a count of
    // 0; SIZE_MAX + 2 wraps even in std::size_t. The shift needs a 64-bit std::size_t.
    const std::size_t counts[] = {
        StringBase::kMaxGrownLength - 1, // needs 0x40000000
        UINT32_MAX - 1,                  // overflows 32 bits
        UINT32_MAX,                      //
        std::size_t(1) << 32,            //
        SIZE_MAX,                        //
    };
    for (std::size_t count : counts) {
        EXPECT_THROW(s.append(count, 'x'), exception::OutOfRange) << count;
        EXPECT_EQ(textOf(s), tWideString(OLESTR("ab")));
        EXPECT_EQ(s.capacity(), 2u);
    }
}

TEST(StringBase, MovedFromStringIsEmptyAndUsable)
{
    StringBase source(OLESTR("text"));
    // Comparing addresses shows that the move hands over the buffer itself and not a copy of its
    // text.
    const tWideChar* buffer = source.c_str();
    StringBase target(std::move(source));
    EXPECT_EQ(target.c_str(), buffer);
    EXPECT_TRUE(source.empty());
    expectTerminated(source);

    // The source holds no buffer any more, so this append has to allocate its first one.
    source.append(OLESTR("again"));
    EXPECT_EQ(textOf(source), tWideString(OLESTR("again")));

    StringBase other;
    other = std::move(target);
    EXPECT_EQ(textOf(other), tWideString(OLESTR("text")));
    target.assign(OLESTR(""));
    EXPECT_TRUE(target.empty());
    expectTerminated(target);
}

// Each operation, run with every possible allocation refused in turn, either succeeds or throws
// std::bad_alloc with the string exactly as it was; whatever was allocated is returned (the leak
// checker of the sanitizer build sees the rest).
TEST(StringBase, RefusedAllocationLeavesTheStringAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(StringBase&)> operation;
    };
    // The string under test has 16 units in an exact buffer, so each operation needs an
    // allocation: even "ab" does, because 16 > 4 makes assign replace the buffer. The source of
    // "copy assign" is captured while the table is built, outside the refused runs.
    const Case cases[] = {
        {"assign longer", [](StringBase& s) { s.assign(OLESTR("a longer text than before")); }},
        {"assign shorter", [](StringBase& s) { s.assign(OLESTR("ab")); }},
        {"copy assign",
         [other = StringBase(OLESTR("a string from elsewhere"))](StringBase& s) { s = other; }},
        {"append text", [](StringBase& s) { s.append(OLESTR(" and more")); }},
        {"append own text", [](StringBase& s) { s.append(s.c_str()); }},
        {"append copies", [](StringBase& s) { s.append(40, 'z'); }},
        {"copy", [](StringBase& s) { StringBase copy(s); }},
        {"construct", [](StringBase&) { StringBase made(OLESTR("made")); }},
    };
    for (const Case& c : cases) {
        StringBase s(OLESTR("the initial text"));
        const tWideString text = textOf(s);
        const uint32_t capacity = s.capacity();
        bool threw = false;
        qvtest::forEachAllocationFailure(
            [&] {
                // The flag outlives a single run, so it is cleared here; otherwise a successful
                // run would report the throw of an earlier one.
                threw = false;
                try {
                    c.operation(s);
                } catch (const std::bad_alloc&) {
                    threw = true;
                    EXPECT_TRUE(holdsText(s, text)) << c.name;
                    EXPECT_EQ(s.capacity(), capacity) << c.name;
                }
            },
            [&](bool refused) { EXPECT_EQ(threw, refused) << c.name; });
        // By now the operation may have succeeded and changed the text, so termination is what can
        // be checked for each case alike.
        expectTerminated(s);
    }
}

} // namespace
} // namespace qv::dsc
