// The decimal field scanners against what a C runtime's scanf does with the same formats.
#include "scan_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using nQvPxiDriverTools_1_0::scanDecimalByte;
using nQvPxiDriverTools_1_0::scanDecimalField;

// "%02u": white space first, then at most two characters, the sign among them.
TEST(ScanFieldsTest, DecimalFieldOfWidthTwo)
{
    struct Case {
        const char* text;
        bool converted;
        uint32_t value;
        std::size_t consumed;
    };
    const Case kCases[] = {
        {"14.2.1", true, 14, 2}, {"15.0", true, 15, 2}, {"2024.1", true, 20, 2},
        {"7", true, 7, 1},       {"7.5", true, 7, 1},   {"  \t\n09", true, 9, 6},
        {"+9", true, 9, 2},      {"+15", true, 1, 2},   {"-1", true, 0xFFFFFFFF, 2},
        {"-0", true, 0, 2},      {"-", false, 0, 0},    {"+x", false, 0, 0},
        {"v15", false, 0, 0},    {"", false, 0, 0},     {"   ", false, 0, 0},
    };
    for (const Case& c : kCases) {
        const char* position = c.text;
        uint32_t value = 0;
        EXPECT_EQ(scanDecimalField(position, 2, value), c.converted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(std::size_t(position - c.text), c.consumed) << c.text;
    }
}

TEST(ScanFieldsTest, DecimalFieldKeepsItsLowBitsAndAWidthOfZeroConvertsNothing)
{
    const char* position = "4294967297";
    uint32_t value = 0;
    EXPECT_TRUE(scanDecimalField(position, 10, value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(*position, '\0');

    position = "12";
    value = 5;
    EXPECT_FALSE(scanDecimalField(position, 0, value));
    EXPECT_EQ(value, 5u);
}

// "%hhu": any number of digits, the low 8 bits kept; too large for 64 bits reads as all ones.
TEST(ScanFieldsTest, DecimalByteOfAnyLength)
{
    struct Case {
        const char* text;
        bool converted;
        uint8_t value;
    };
    const Case kCases[] = {
        {"5:", true, 5},    {"0000000000000000000260", true, 4},
        {"-1", true, 0xFF}, {"99999999999999999999999", true, 0xFF},
        {":", false, 0},
    };
    for (const Case& c : kCases) {
        const char* position = c.text;
        uint8_t value = 0;
        EXPECT_EQ(scanDecimalByte(position, value), c.converted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
