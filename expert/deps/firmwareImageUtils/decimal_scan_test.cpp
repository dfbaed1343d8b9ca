/*
 * Runs scanUnsignedLong and scanInteger over tables of texts with expected results, which pin down
 * clamping, signs, white space and missing digits at 32-bit widths. Each row's text becomes a
 * std::string whose data and size give the range to scan. The last test cuts ranges short inside
 * one longer text instead.
 */
#include "decimal_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

struct UnsignedCase {
    const char* text;
    uint32_t value;
    bool converted;
};

// strtoul with a 32-bit unsigned long, as Windows has it; Linux's 64-bit one would read the
// large numbers differently.
const UnsignedCase kUnsignedCases[] = {
    {"0", 0, true},
    {"42", 42, true},
    {"4294967295", 0xFFFFFFFF, true},
    {"4294967296", 0xFFFFFFFF, true},
    {"99999999999999999999999", 0xFFFFFFFF, true},
    {"-1", 0xFFFFFFFF, true},
    {"-4294967295", 1, true},
    {"-4294967296", 0xFFFFFFFF, true},
    {"+7", 7, true},
    {" \t\r\n\v\f12", 12, true},
    {"12abc", 12, true},
    {"0012", 12, true},
    {"", 0, false},
    {"   ", 0, false},
    {"-", 0, false},
    {"+-1", 0, false},
    {"- 1", 0, false},
    {"abc", 0, false},
};

TEST(DecimalScan, UnsignedLongFollowsThe32BitRules)
{
    for (const UnsignedCase& c : kUnsignedCases) {
        const std::string text(c.text);
        const tDecimalScan scan = scanUnsignedLong(bytesOf(text), bytesOf(text) + text.size());
        // Clamping comes before the sign: -4294967295 still fits and negates to 0 - 0xFFFFFFFF =
        // 1, while -4294967296 passes the limit and reads as 0xFFFFFFFF whatever its sign.
        EXPECT_EQ(scan.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(scan.converted, c.converted) << '"' << c.text << '"';
    }
}

struct IntegerCase {
    const char* text;
    int32_t value;
};

const IntegerCase kIntegerCases[] = {
    {"0", 0},
    {"1", 1},
    {"-1", -1},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"4294967296", INT32_MAX}, // a 64-bit long cut to int would give 0
    {"-2147483648", INT32_MIN},
    {"-2147483649", INT32_MIN},
    {"-99999999999999999999", INT32_MIN},
    {"  +15x", 15},
    {"", 0},
    {"x5", 0},
    {"-", 0},
};

TEST(DecimalScan, IntegerFollowsThe32BitRules)
{
    for (const IntegerCase& c : kIntegerCases) {
        const std::string text(c.text);
        // The shared scan's limit is 2147483648, so that magnitude comes through without overflow
        // and it is the positive branch that cuts it to INT32_MAX.
        EXPECT_EQ(scanInteger(bytesOf(text), bytesOf(text) + text.size()), c.value)
            << '"' << c.text << '"';
    }
}

TEST(DecimalScan, ReadsNothingBeyondTheRange)
{
    // The digits go on after the end of the range; the scanners must stop at the end.
    const std::string text = "  123456";
    const uint8_t* begin = bytesOf(text);
    // Offsets 0 and 1 are spaces, so five bytes leave the digits 123 and four leave 12; two bytes
    // hold white space only, and the last range is empty.
    EXPECT_EQ(scanUnsignedLong(begin, begin + 5).value, 123u);
    EXPECT_EQ(scanInteger(begin, begin + 4), 12);
    EXPECT_FALSE(scanUnsignedLong(begin, begin + 2).converted);
    EXPECT_FALSE(scanUnsignedLong(begin, begin).converted);
}

} // namespace
