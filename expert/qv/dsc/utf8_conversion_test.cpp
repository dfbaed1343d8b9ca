/*
 * Checks the UTF-8 and UTF-16 conversions in both directions, first against a table of known pairs
 * and a round trip of each 16-bit unit, then with input that must be refused. The later tests call
 * the building blocks directly: the cut at a length limit, the two counting functions, and the
 * decoder and encoder with output ranges that are null, reversed or too small. Output strings
 * often start with some text, so that a result which was not replaced, or was wrongly touched,
 * shows up.
 */
#include "qv/dsc/utf8_conversion.h"

#include "qv/dsc/exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::dsc {
namespace {

// The bytes are kept in a std::string and passed with their size, so a zero byte can be part of
// the text.
struct Pair {
    std::string bytes;
    tWideString units;
};

// The values sit on both sides of each change in encoded length: 0x7F and 0x80, 0x7FF and 0x800,
// then 0xFFFF as the last unit. For 0x20AC the encoder writes 0xE0 | 0x2 = 0xE2, 0x80 | 0x02 =
// 0x82 and 0x80 | 0x2C = 0xAC. The zero byte needs the count constructor, because a literal "\0"
// would give an empty string.
const Pair kPairs[] = {
    {"", {}},
    {"A", {0x41}},
    {std::string(1, '\0'), {0x0000}},
    {"\x7F", {0x7F}},
    {"\xC2\x80", {0x80}},
    {"\xDF\xBF", {0x7FF}},
    {"\xE0\xA0\x80", {0x800}},
    {"\xE2\x82\xAC", {0x20AC}},
    {"\xEF\xBF\xBF", {0xFFFF}},
    // Each surrogate of a pair is a three-byte sequence of its own.
    {"\xED\xA0\xBD\xED\xB8\x80", {0xD83D, 0xDE00}},
    {"\xED\xB8\x80", {0xDE00}},
    {"a\xC3\xA9z", {0x61, 0xE9, 0x7A}},
};

TEST(Utf8Conversion, KnownPairsConvertBothWays)
{
    for (const Pair& pair : kPairs) {
        tWideString wide(OLESTR("previous"));
        Utf8ToWide(pair.bytes.data(), pair.bytes.size(), wide);
        EXPECT_EQ(wide, pair.units) << "bytes of length " << pair.bytes.size();

        std::string narrow("previous");
        WideToUtf8(pair.units.data(), pair.units.size(), narrow);
        EXPECT_EQ(narrow, pair.bytes) << "units of length " << pair.units.size();
    }
}

TEST(Utf8Conversion, EveryUnitRoundTrips)
{
    tWideString all;
    // The counter is wider than a unit; a 16-bit one would wrap from 0xFFFF to 0 and the loop
    // would not end.
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit)
        all.push_back(static_cast<tWideChar>(unit));

    std::string narrow;
    WideToUtf8(all.data(), all.size(), narrow);
    // 128 units of one byte, 1920 of two and 63488 of three make 194432 bytes. The surrogates
    // count among the three-byte units.
    EXPECT_EQ(narrow.size(), 0x80u * 1 + (0x800u - 0x80u) * 2 + (0x10000u - 0x800u) * 3);

    tWideString back;
    Utf8ToWide(narrow.data(), narrow.size(), back);
    EXPECT_EQ(back, all);
}

TEST(Utf8Conversion, SequencesOutsideTheRulesAreRejected)
{
    // 0xE0 0x9F 0xBF would decode to 0x7FF, which fits in two bytes, and its second byte lies
    // below 0xA0. "ab\xE2\x82" has a valid start, so it also shows that nothing is stored before
    // the fault is found.
    const std::string rejected[] = {
        "\x80",             // a continuation byte cannot start a sequence
        "\xBF",             //
        "\xC0\x80",         // overlong leads
        "\xC1\xBF",         //
        "\xE0\x80\x80",     // overlong three-byte forms
        "\xE0\x9F\xBF",     //
        "\xF0\x9F\x98\x80", // four-byte sequences
        "\xF4\x8F\xBF\xBF", //
        "\xF8",             //
        "\xFF",             //
        "\xC2",             // sequences cut short by the end of the input
        "\xE2\x82",         //
        "\xE2",             //
        "ab\xE2\x82",       //
        "\xC2\x41",         // a continuation byte missing
        "\xE2\x41\xAC",     //
        "\xE2\x82\x41",     //
        "\xE2\xC2\xAC",     //
    };
    for (const std::string& bytes : rejected) {
        tWideString out(OLESTR("kept"));
        EXPECT_THROW(Utf8ToWide(bytes.data(), bytes.size(), out), exception::InvalidSequence)
            << testing::PrintToString(bytes);
        // The input is checked in full before out is touched.
        EXPECT_EQ(out, tWideString(OLESTR("kept"))) << testing::PrintToString(bytes);
    }
}

TEST(Utf8Conversion, OnlyTheGivenLengthIsRead)
{
    tWideString wide;
    // The third byte is readable but lies beyond the length, which alone ends the input.
    Utf8ToWide("abc", 2, wide);
    EXPECT_EQ(wide, tWideString(OLESTR("ab")));
    // The cut leaves the three-byte sequence incomplete.
    EXPECT_THROW(Utf8ToWide("\xE2\x82\xAC", 2, wide), exception::InvalidSequence);

    const tWideChar units[] = {0x61, 0x62, 0x63};
    std::string narrow;
    WideToUtf8(units, 1, narrow);
    EXPECT_EQ(narrow, "a");
}

TEST(Utf8Conversion, EmptyInputGivesAnEmptyResult)
{
    // A null text is accepted here because a length of zero is handled before the pointer is
    // looked at; the output is still cleared.
    tWideString wide(OLESTR("previous"));
    Utf8ToWide(nullptr, 0, wide);
    EXPECT_TRUE(wide.empty());

    std::string narrow("previous");
    WideToUtf8(nullptr, 0, narrow);
    EXPECT_TRUE(narrow.empty());
}

TEST(Utf8Conversion, NullTextWithALengthIsRejected)
{
    tWideString wide;
    EXPECT_THROW(Utf8ToWide(nullptr, 3, wide), exception::InvalidArgument);
    std::string narrow;
    EXPECT_THROW(WideToUtf8(nullptr, 3, narrow), exception::InvalidArgument);
}

TEST(Utf8Conversion, OverlongInputIsCutAtASequenceStart)
{
    // The limit is a parameter of cutAtSequenceStart, so the cut can be tried on a few bytes
    // instead of on input beyond kMaxUtf8Length.
    struct Case {
        std::string bytes;
        std::size_t limit;
        std::size_t expected;
    };
    // For "ab\xE2\x82\xAC" with limit 4, bytes 4 and 3 are continuations and byte 2 is the lead,
    // so the cut is 2. The four-byte sequence moves from 3 to 0, although decoding would reject
    // it. With the stray bytes the cut goes from 5 to 2 and stops there after three steps, even
    // though byte 2 is a continuation too.
    const Case cases[] = {
        {"abcdef", 10, 6},               // within the limit: all of it
        {"abcdef", 6, 6},                //
        {"abcdef", 4, 4},                // the cut falls between sequences
        {"ab\xE2\x82\xAC", 4, 2},        // inside a three-byte sequence: back to its lead
        {"ab\xE2\x82\xAC", 3, 2},        //
        {"ab\xE2\x82\xAC", 2, 2},        //
        {"a\xC3\xA9z", 2, 1},            // inside a two-byte sequence
        {"\xF0\x9F\x98\x80xyz", 3, 0},   // inside a four-byte sequence
        {"a\x80\x80\x80\x80\x80", 5, 2}, // stray continuation bytes: at most three back
    };
    for (const Case& c : cases)
        EXPECT_EQ(cutAtSequenceStart(c.bytes.data(), c.bytes.size(), c.limit), c.expected)
            << testing::PrintToString(c.bytes) << " cut at " << c.limit;
}

TEST(Utf8Conversion, DecodingChecksItsOutputRange)
{
    // Four bytes that decode to two units, so an output of one unit is one short and the array of
    // two fits exactly.
    const std::string bytes = "a\xE2\x82\xAC";
    tWideChar out[2] = {};
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();

    EXPECT_THROW(decodeUtf8(begin, end, nullptr, nullptr), exception::InvalidArgument);
    EXPECT_THROW(decodeUtf8(begin, end, out + 1, out), exception::InvalidArgument);
    // The first unit is stored before the missing room is noticed, so a caller must not take the
    // output for untouched after this exception.
    EXPECT_THROW(decodeUtf8(begin, end, out, out + 1), exception::BufferOverflow);
    EXPECT_EQ(decodeUtf8(begin, end, out, out + 2), out + 2);
    EXPECT_EQ(out[0], 0x61);
    EXPECT_EQ(out[1], 0x20AC);
    // An empty output range is valid when there is no input, since room is asked for just when a
    // sequence is left to decode.
    EXPECT_EQ(decodeUtf8(begin, begin, out, out), out);
}

TEST(Utf8Conversion, EncodingChecksItsOutputRange)
{
    // One byte for 0x61 and three for 0x20AC fill the output array of four exactly.
    const tWideChar units[] = {0x61, 0x20AC};
    char out[4] = {};

    EXPECT_THROW(encodeUtf8(units, units + 2, nullptr, nullptr), exception::InvalidArgument);
    EXPECT_THROW(encodeUtf8(units, units + 2, out + 1, out), exception::InvalidArgument);
    // Room for the first unit and two of the three bytes of the second.
    EXPECT_THROW(encodeUtf8(units, units + 2, out, out + 3), exception::BufferOverflow);
    // Succeeds with the range one byte longer than the refused one, and the returned end equals
    // the end of the range.
    EXPECT_EQ(encodeUtf8(units, units + 2, out, out + 4), out + 4);
    EXPECT_EQ(std::string(out, 4), "a\xE2\x82\xAC");
}

// The string conversions size their output by these counts before writing. A count too low would
// end in BufferOverflow, one too high would leave extra units at the end.
TEST(Utf8Conversion, CountsMatchTheConversions)
{
    const std::string bytes = "a\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(countUtf16Units(bytes.data(), bytes.data() + bytes.size()), 3u);
    const tWideChar units[] = {0x61, 0xE9, 0x20AC};
    EXPECT_EQ(countUtf8Bytes(units, units + 3), 6u);
}

TEST(Utf8Conversion, ConvenientFormsUseTheSameRules)
{
    EXPECT_EQ(toUtf8(static_cast<const tWideChar*>(nullptr)), "");
    // A literal selects the pointer overload, which measures the text up to its NUL; the
    // tWideString below goes through the view overload and brings its own length.
    EXPECT_EQ(toUtf8(OLESTR("Gr\u00FC\u00DF \u20AC")), "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
    EXPECT_EQ(toUtf8(tWideString(OLESTR("name"))), "name");
    EXPECT_EQ(toWide("Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"),
              tWideString(OLESTR("Gr\u00FC\u00DF \u20AC")));
    EXPECT_EQ(toWide(std::string()), tWideString());
    // The exception passes through toWide to the caller, so a rejected text is not turned into an
    // empty result.
    EXPECT_THROW(toWide("\xC0\x80"), exception::InvalidSequence);
}

} // namespace
} // namespace qv::dsc
