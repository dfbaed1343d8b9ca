/*
 * Runs both conversions on valid text, invalid text, null, a status already in error and refused
 * allocations. Each test seeds its output with an old text, so that an output left alone can be
 * told from an emptied or converted one. A fresh status is made for each conversion whose result
 * must stand alone, because a status that already holds an error makes the call do nothing.
 */
#include "text_encoding.h"

#include "failing_allocator.h"
#include "qvplat/quarks/code_page.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using nQvPxiDriverTools_1_0::ansiToWide;
using nQvPxiDriverTools_1_0::tWideChar;
using nQvPxiDriverTools_1_0::tWideString;
using nQvPxiDriverTools_1_0::wideToUtf8;
using qverr::tPlatStatus;

TEST(WideToUtf8, ConvertsEveryPlaneOfUnicode)
{
    struct Case {
        // The last case is a surrogate pair: 0xD834 0xDD1E is 0x10000 + (0x34 << 10) + 0x11E =
        // U+1D11E, two units that become four bytes.
        tWideString text;
        std::string utf8;
    };
    // Three-byte characters outgrow the first buffer of two bytes per unit.
    const Case kCases[] = {
        {OLESTR(""), ""},
        {OLESTR("15.0.1"), "15.0.1"},
        {OLESTR("Gr\u00fc\u00dfe"), "Gr\xc3\xbc\xc3\x9f"
                                    "e"},
        {OLESTR("\u20ac\u20ac\u20ac"), "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"},
        {OLESTR("\u8def\u5f84"), "\xe8\xb7\xaf\xe5\xbe\x84"},
        {{0xD834, 0xDD1E}, "\xf0\x9d\x84\x9e"},
    };
    for (const Case& c : kCases) {
        tPlatStatus status;
        std::string out = "previous";
        wideToUtf8(c.text.c_str(), out, status);
        EXPECT_EQ(status.code, 0) << c.utf8;
        EXPECT_EQ(out, c.utf8);
    }
}

TEST(WideToUtf8, RefusesAnUnpairedSurrogate)
{
    // A high surrogate before an ordinary unit, a low one with no high one before it, and a high
    // one cut off by the terminator.
    const tWideString kUnpaired[] = {{'a', 0xD800, 'b'}, {'a', 0xDC00}, {0xD800}};
    for (const tWideString& text : kUnpaired) {
        tPlatStatus status;
        std::string out = "previous";
        wideToUtf8(text.c_str(), out, status);
        // Either code passes: the test fixes that the text is refused, not how the refusal is
        // classed.
        EXPECT_TRUE(status.code == qverr::kToolsErrInvalidData ||
                    status.code == qverr::kToolsErrConversionFailed)
            << status.code;
        EXPECT_STREQ(status.component, "qvkylcfe");
        EXPECT_EQ(out, "previous");
    }
}

TEST(AnsiToWide, ConvertsTextOfTheAnsiCodePage)
{
    // The ANSI bytes of a text are the platform's own: made here through the same code page.
    const tWideString kTexts[] = {OLESTR(""), OLESTR("RuntimeVersion"), OLESTR("Gr\u00fc\u00dfe")};
    for (const tWideString& wide : kTexts) {
        char ansi[64] = {};
        uint32_t error = 0;
        // The length -1 means NUL-terminated and counts the terminator, so even the empty text
        // gives a result above 0.
        ASSERT_GT(quarks::wideToMultiByte(quarks::kCodePageAnsi, 0, wide.c_str(), -1, ansi,
                                          int(sizeof ansi), error),
                  0);
        tPlatStatus status;
        tWideString out = OLESTR("previous");
        ansiToWide(ansi, out, status);
        EXPECT_EQ(status.code, 0);
        EXPECT_TRUE(out == wide);
    }
}

TEST(TextEncoding, NullTextGivesTheEmptyText)
{
    // One status serves both calls. Had the first failed, the second would leave utf8 as
    // "previous", so the checks at the end cover both.
    tPlatStatus status;
    tWideString wide = OLESTR("previous");
    ansiToWide(nullptr, wide, status);
    std::string utf8 = "previous";
    wideToUtf8(nullptr, utf8, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(wide.empty());
    EXPECT_TRUE(utf8.empty());
}

TEST(TextEncoding, StatusAlreadyInErrorChangesNothing)
{
    tPlatStatus status;
    QVPLAT_SET(status, qverr::kToolsErrInvalidData);
    // Recording the same code again would not show in the code alone; the line tells whether the
    // first error was overwritten.
    const uint32_t line = status.line;
    tWideString wide = OLESTR("previous");
    ansiToWide("text", wide, status);
    std::string utf8 = "previous";
    wideToUtf8(OLESTR("text"), utf8, status);
    EXPECT_EQ(status.code, qverr::kToolsErrInvalidData);
    EXPECT_EQ(status.line, line);
    EXPECT_TRUE(wide == OLESTR("previous"));
    EXPECT_EQ(utf8, "previous");
}

TEST(TextEncoding, RunningOutOfMemoryIsRecorded)
{
    // 40 units become 120 bytes, more than the 80 of a first buffer of two bytes per unit, so the
    // refusals reach the growing step too.
    const tWideString wideText(40, tWideChar(0x20AC));
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "\xe2\x82\xac";
    std::string utf8;
    tPlatStatus status;
    qvtest::forEachAllocationFailure(
        [&] {
            utf8 = "previous";
            // Without this reset an error left by the previous run would turn the next call into a
            // no-op.
            status = tPlatStatus();
            wideToUtf8(wideText.c_str(), utf8, status);
        },
        [&](bool refused) {
            // A refused run must report the memory code and keep the old text; a run without
            // refusal must give the whole result.
            EXPECT_EQ(status.code, refused ? qverr::qvplaterr_memoryFull : 0);
            EXPECT_EQ(utf8, refused ? std::string("previous") : expected);
        });

    // The old text fits the string's own small buffer, so that only the conversion allocates.
    const char* const ansiText = "a text longer than any small-string buffer";
    tWideString wide;
    qvtest::forEachAllocationFailure(
        [&] {
            wide = OLESTR("old");
            status = tPlatStatus();
            ansiToWide(ansiText, wide, status);
        },
        [&](bool refused) {
            EXPECT_EQ(status.code, refused ? qverr::qvplaterr_memoryFull : 0);
            EXPECT_TRUE(wide ==
                        (refused
                             ? tWideString(OLESTR("old"))
                             : tWideString(OLESTR("a text longer than any small-string buffer"))));
        });
}

} // namespace
