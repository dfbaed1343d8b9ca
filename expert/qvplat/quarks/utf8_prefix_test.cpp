/*
 * Checks the cutting of UTF-8 text with a table of byte limits and with copies into a four-byte
 * buffer; all lengths are in bytes, not characters.
 */
#include "qvplat/quarks/utf8_prefix.h"

#include <gtest/gtest.h>

#include <string>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

TEST(Utf8PrefixTest, CutsOnlyBetweenCharacters)
{
    struct Case {
        std::string text;
        std::size_t limit;
        std::size_t kept;
    };
    const Case kCases[] = {
        {"abc", 2, 2},
        {"abc", 5, 3},
        {"abc", 0, 0},
        {"a\xC3\xA4", 2, 1}, // "ä" takes two bytes
        {"a\xC3\xA4", 3, 3},
        {"\xE2\x82\xAC", 2, 0},     // "€" takes three
        {"\xF0\x9F\x98\x80", 3, 0}, // a four-byte character
        {"\x80\x80\x80", 2, 2},     // stray bytes count one each
        {"\xE2\x82", 2, 2},         // so does a sequence cut short
        {"\xE2\x82"
         "a",
         2, 2},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(quarks::utf8PrefixLength(c.text.data(), c.text.size(), c.limit), c.kept)
            << c.text << " " << c.limit;
}

TEST(Utf8PrefixTest, CopiesFitTheBufferWithTheirNul)
{
    // Filled with x to show that a copy with size 0 writes nothing, not even a NUL.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(quarks::copyUtf8Prefix("abcdef", buffer, 0), 0u);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(quarks::copyUtf8Prefix("abcdef", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    // The text has five bytes and the buffer has room for three: "a" and the first "ä" fill it
    // exactly, and the second "ä" is dropped whole.
    EXPECT_EQ(quarks::copyUtf8Prefix("a\xC3\xA4\xC3\xA4", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "a\xC3\xA4");
    // Size 1 has room for the NUL alone.
    EXPECT_EQ(quarks::copyUtf8Prefix("", buffer, 1), 0u);
    EXPECT_STREQ(buffer, "");
}

} // namespace
