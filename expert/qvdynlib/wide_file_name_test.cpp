#include "wide_file_name.h"

#include "test_support/dynlib_test_support.h"

#include "failing_allocator.h"
#include "status/local_status.h"
#include "status/platform_codes.h"
#include "status/testing/status_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nQvKylConfixExpert_15_0::cWideFileName;
using qverr::testing::textOf;

namespace {

// The units of a converted name, read through its length and checked for the terminating NUL.
std::vector<uint16_t> unitsOf(const cWideFileName& name)
{
    EXPECT_EQ(name.text()[name.length()], 0) << "the text must end in a NUL";
    return std::vector<uint16_t>(name.text(), name.text() + name.length());
}

// Converts exactly the given bytes from a buffer of their size, so that the sanitizer sees any
// read past the end.
std::vector<uint16_t> convert(const std::string& bytes)
{
    const std::vector<char> exact(bytes.begin(), bytes.end());
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    const cWideFileName name(exact.data(), exact.size(), status);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(name.converted());
    return unitsOf(name);
}

struct Case {
    const char* what;
    std::string utf8;
    std::vector<uint16_t> utf16;
};

} // namespace

TEST(WideFileName, ConvertsEachKindOfSequence)
{
    const Case kCases[] = {
        {"empty", "", {}},
        {"ASCII", "qvkylmgr.dll", {'q', 'v', 'k', 'y', 'l', 'm', 'g', 'r', '.', 'd', 'l', 'l'}},
        {"two bytes", "\xC3\xA9", {0x00E9}},
        {"three bytes", "\xE6\xB0\xB4", {0x6C34}},
        {"four bytes, a surrogate pair", "\xF0\x9F\x94\x8C", {0xD83D, 0xDD0C}},
        {"first code point above the basic plane", "\xF0\x90\x80\x80", {0xD800, 0xDC00}},
        {"last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"mixed",
         "a\xC3\xA9\xE6\xB0\xB4\xF0\x9F\x94\x8C.dll",
         {'a', 0x00E9, 0x6C34, 0xD83D, 0xDD0C, '.', 'd', 'l', 'l'}},
        {"stray continuation byte", "a\x80z", {'a', 0x0080, 'z'}},
        {"bytes that start no sequence", "\xF8\xFF", {0x00F8, 0x00FF}},
        {"continuation bytes are not checked", "\xC3\x41", {0x00C1}},
        {"two-byte sequence cut short", "ab\xC3", {'a', 'b', 0x00C3}},
        {"three-byte sequence cut short", "ab\xE6\xB0", {'a', 'b', 0x00E6, 0x00B0}},
        {"four-byte sequence cut short", "\xF0\x9F\x94", {0x00F0, 0x009F, 0x0094}},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(convert(c.utf8), c.utf16) << c.what;
}

// Whatever lead byte ends the name, with whatever part of its sequence follows, nothing past the
// end is read and an incomplete sequence comes out byte for byte.
TEST(WideFileName, SequencesCutShortComeOutByteForByte)
{
    for (unsigned lead = 0xC0; lead <= 0xF7; ++lead) {
        const std::size_t needed = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        for (std::size_t present = 1; present < needed; ++present) {
            std::string bytes(1, char(lead));
            bytes.append(present - 1, char(0xA5));
            std::vector<uint16_t> expected;
            for (char byte : bytes)
                expected.push_back(uint8_t(byte));
            EXPECT_EQ(convert(bytes), expected) << "lead " << lead << ", " << present << " bytes";
        }
    }
}

// A name long enough to need the buffer grown several times keeps every unit, also across the
// places where it grows.
TEST(WideFileName, LongNamesSurviveGrowth)
{
    std::string utf8;
    std::vector<uint16_t> expected;
    for (int i = 0; i < 150; ++i) {
        utf8 += "x\xF0\x9F\x94\x8C";
        expected.insert(expected.end(), {'x', 0xD83D, 0xDD0C});
    }
    EXPECT_EQ(convert(utf8), expected);
}

TEST(WideFileName, OutOfMemorySetsMemoryFullAndLeavesTheNameEmpty)
{
    qverr::LocalStatus local;
    qverr::Status& status = local.status();
    // The status text exists beforehand, so that the failure's members can be written while
    // every allocation is refused.
    ASSERT_NE(status.resetText(), nullptr);
    {
        qvtest::ScopedAllocationFailure failure(0);
        const cWideFileName name("qvkylmgr.dll", 12, status);
        EXPECT_TRUE(failure.failed());
        EXPECT_FALSE(name.converted());
        EXPECT_TRUE(unitsOf(name).empty());
    }
    EXPECT_EQ(status.code, qverr::qvplaterr_memoryFull);
    EXPECT_NE(textOf(status).find("\"error_constant\":\"qvplaterr_memoryFull\""), std::string::npos)
        << textOf(status);
}

// Running out of memory on any of the buffer's growths loses nothing and leaves the name empty.
TEST(WideFileName, OutOfMemoryWhileGrowing)
{
    const std::string utf8(400, 'n');
    const long runs = qvtest::forEachAllocationFailure(
        [&] {
            qverr::LocalStatus local;
            qverr::Status& status = local.status();
            const cWideFileName name(utf8.data(), utf8.size(), status);
            if (name.converted()) {
                EXPECT_EQ(status.code, 0);
                EXPECT_EQ(name.length(), utf8.size());
            } else {
                EXPECT_EQ(status.code, qverr::qvplaterr_memoryFull);
                EXPECT_TRUE(unitsOf(name).empty());
            }
        },
        [](bool) {});
    EXPECT_GT(runs, 1);
}
