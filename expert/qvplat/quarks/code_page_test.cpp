/*
 * Checks the conversions between multi-byte text and UTF-16 against tables of cases, then sends
 * one text through both directions. Each table row gives the input, the flags, the output capacity
 * and the expected result, error and text. A loop runs the row through the conversion and names it
 * in any failed check.
 */
#include "qvplat/quarks/code_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// The error both tables expect for an input length of 0.
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kFail8 = quarks::kMultiByteFailOnInvalid;
constexpr uint32_t kFailWide = quarks::kWideCharFailOnInvalid;
constexpr uint32_t kTooSmall = quarks::kWin32ErrorInsufficientBuffer;
constexpr uint32_t kNoMapping = quarks::kWin32ErrorNoUnicodeTranslation;
constexpr int kWholeText = -1; // NUL-terminated, NUL included

struct MultiByteCase {
    const char* what;
    uint32_t codePage;
    uint32_t flags;
    std::string text;
    int length; // kWholeText or the text's size
    // In output units; 0 asks for the needed length, and the loop then passes a null output
    // pointer.
    int capacity;
    int result;
    uint32_t error;
    // Compared only when something was written, so rows that fail or just ask for the length leave
    // it empty.
    quarks::tWideString converted;
};

TEST(CodePageTest, MultiByteToWideFollowsTheSystemsRules)
{
    const uint32_t utf8 = quarks::kCodePageUtf8;
    const uint32_t ansi = quarks::kCodePageAnsi;
    // Results count UTF-16 units, not characters: F0 9F 98 80 is U+1F600 and gives the pair D83D
    // DE00, hence 2. The rejected forms each break one rule: C0 80 spells U+0000 in two bytes, ED
    // A0 80 decodes to the surrogate D800, and F4 90 80 80 decodes to 0x110000, one past the last
    // code point. Without the fail flag, the stray byte in "a\x80z" becomes U+FFFD and the result
    // is 3.
    const MultiByteCase kCases[] = {
        {"ASCII", utf8, kFail8, "abc", 3, 8, 3, 0, OLESTR("abc")},
        {"ANSI ASCII", ansi, kFail8, "abc", 3, 8, 3, 0, OLESTR("abc")},
        {"with its NUL", utf8, kFail8, "abc", kWholeText, 8, 4, 0,
         quarks::tWideString(OLESTR("abc"), 4)},
        {"length asked", utf8, kFail8, "abc", kWholeText, 0, 4, 0, OLESTR("")},
        {"output too small", utf8, kFail8, "abc", 3, 2, 0, kTooSmall, OLESTR("")},
        {"no text", utf8, kFail8, "", 0, 8, 0, kInvalidParameter, OLESTR("")},
        {"three bytes", utf8, kFail8, "\xE2\x82\xAC", 3, 8, 1, 0, OLESTR("\u20AC")},
        {"four bytes, a pair", utf8, kFail8, "\xF0\x9F\x98\x80", 4, 8, 2, 0,
         OLESTR("\xD83D\xDE00")},
        {"pair's length asked", utf8, kFail8, "\xF0\x9F\x98\x80", 4, 0, 2, 0, OLESTR("")},
        {"stray continuation", utf8, kFail8, "a\x80", 2, 8, 0, kNoMapping, OLESTR("")},
        {"stray, replaced", utf8, 0, "a\x80z", 3, 8, 3, 0, OLESTR("a\xFFFDz")},
        {"overlong", utf8, kFail8, "\xC0\x80", 2, 8, 0, kNoMapping, OLESTR("")},
        {"overlong three", utf8, kFail8, "\xE0\x80\x80", 3, 8, 0, kNoMapping, OLESTR("")},
        {"encoded surrogate", utf8, kFail8, "\xED\xA0\x80", 3, 8, 0, kNoMapping, OLESTR("")},
        {"above U+10FFFF", utf8, kFail8, "\xF4\x90\x80\x80", 4, 8, 0, kNoMapping, OLESTR("")},
        {"cut short", utf8, kFail8, "\xE2\x82", 2, 8, 0, kNoMapping, OLESTR("")},
    };
    for (const MultiByteCase& c : kCases) {
        // The filler differs from the expected texts, so a unit that is counted but not written
        // shows up in the comparison.
        std::vector<quarks::tWideChar> out(8, quarks::tWideChar(0x2A));
        // A value no row expects, so a successful call has to set the error to 0 itself.
        uint32_t error = 0xDEAD;
        const int result =
            quarks::multiByteToWide(c.codePage, c.flags, c.text.c_str(), c.length,
                                    c.capacity == 0 ? nullptr : out.data(), c.capacity, error);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (c.capacity != 0 && result > 0) {
            EXPECT_EQ(quarks::tWideString(out.data(), std::size_t(result)), c.converted) << c.what;
        }
    }
}

struct WideCase {
    const char* what;
    uint32_t flags;
    quarks::tWideString text;
    // In UTF-16 units: a length of 1 cuts the pair D83D DE00 and leaves a lone high surrogate.
    int length;
    int capacity;
    int result;
    uint32_t error;
    std::string converted;
};

TEST(CodePageTest, WideToMultiByteFollowsTheSystemsRules)
{
    // Results count bytes: U+20AC needs three, so a capacity of 2 fails with 0. With flags 0 a
    // lone DE00 is replaced by the three bytes EF BF BD, which makes 4 with the "a". The literals
    // with an "a" after a surrogate are split because the hex escape would otherwise take the "a"
    // as another digit.
    const WideCase kCases[] = {
        {"ASCII with its NUL", kFailWide, OLESTR("abc"), kWholeText, 8, 4, 0,
         std::string("abc", 4)},
        {"length asked", kFailWide, OLESTR("abc"), kWholeText, 0, 4, 0, ""},
        {"two bytes", kFailWide, OLESTR("\u00E4"), 1, 8, 2, 0, "\xC3\xA4"},
        {"three bytes", kFailWide, OLESTR("\u20AC"), 1, 8, 3, 0, "\xE2\x82\xAC"},
        {"three bytes too big", kFailWide, OLESTR("\u20AC"), 1, 2, 0, kTooSmall, ""},
        {"a pair", kFailWide, OLESTR("\xD83D\xDE00"), 2, 8, 4, 0, "\xF0\x9F\x98\x80"},
        {"pair's length asked", kFailWide, OLESTR("\xD83D\xDE00"), 2, 0, 4, 0, ""},
        {"lone high surrogate", kFailWide,
         OLESTR("\xD83D"
                "a"),
         2, 8, 0, kNoMapping, ""},
        {"pair cut by the length", kFailWide, OLESTR("\xD83D\xDE00"), 1, 8, 0, kNoMapping, ""},
        {"lone low surrogate", kFailWide, OLESTR("\xDE00"), 1, 8, 0, kNoMapping, ""},
        {"lone, replaced", 0,
         OLESTR("\xDE00"
                "a"),
         2, 8, 4, 0,
         "\xEF\xBF\xBD"
         "a"},
        {"no text", kFailWide, OLESTR(""), 0, 8, 0, kInvalidParameter, ""},
    };
    for (const WideCase& c : kCases) {
        std::vector<char> out(8, '*');
        uint32_t error = 0xDEAD;
        const int result =
            quarks::wideToMultiByte(quarks::kCodePageUtf8, c.flags, c.text.c_str(), c.length,
                                    c.capacity == 0 ? nullptr : out.data(), c.capacity, error);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (c.capacity != 0 && result > 0) {
            EXPECT_EQ(std::string(out.data(), std::size_t(result)), c.converted) << c.what;
        }
    }
}

TEST(CodePageTest, TextComesBackUnchangedThroughBothConversions)
{
    // Holds characters of one, two, three and four UTF-8 bytes; with the NUL it is 15 bytes and 10
    // UTF-16 units.
    const std::string text = "K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80";
    uint32_t error = 0;
    std::vector<quarks::tWideChar> wide(32);
    const int units = quarks::multiByteToWide(quarks::kCodePageUtf8, kFail8, text.c_str(),
                                              kWholeText, wide.data(), int(wide.size()), error);
    ASSERT_GT(units, 0) << error;
    std::vector<char> back(64);
    // The unit count from the first call includes the NUL, so the bytes written back are
    // terminated and can be read as a C string below.
    const int bytes = quarks::wideToMultiByte(quarks::kCodePageUtf8, kFailWide, wide.data(), units,
                                              back.data(), int(back.size()), error);
    ASSERT_GT(bytes, 0) << error;
    EXPECT_EQ(std::string(back.data()), text);
}

} // namespace
