/*
 * Checks the text form against known values and against raw bytes, and that new GUIDs differ.
 */
#include "qv/dsc/guid.h"

#include "qv/dsc/utf8_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace qv::dsc {
namespace {

GUID guidOfBytes(const uint8_t (&bytes)[16])
{
    static_assert(sizeof(GUID) == 16);
    GUID guid;
    // Copies the raw bytes, so the integer fields take the machine's byte order.
    std::memcpy(&guid, bytes, sizeof guid);
    return guid;
}

std::string textOf(const GUID& guid)
{
    // The old text's 49 units are enough for the 38 new ones and not over twice as many, so the
    // string is overwritten in place and must be cut to the new length.
    StringBase text(OLESTR("a previous text that is longer than any GUID text"));
    GuidToString(guid, text);
    return toUtf8(text.c_str());
}

TEST(GuidToString, WritesTheRegistryForm)
{
    struct Case {
        GUID guid;
        const char* text;
    };
    const Case cases[] = {
        {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, "{00000000-0000-0000-0000-000000000000}"},
        {{0xFFFFFFFF, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
        {{0x12AB34CD, 0x5E6F, 0x7A8B, {0x9C, 0x0D, 0x1E, 0x2F, 0x3A, 0x4B, 0x5C, 0x6D}},
         "{12AB34CD-5E6F-7A8B-9C0D-1E2F3A4B5C6D}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.guid), c.text);
}

TEST(GuidToString, ReadsTheFirstThreeFieldsLittleEndian)
{
    const uint8_t bytes[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                               0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    // Bytes 00 01 02 03 form the number 0x03020100 and so print reversed, while the last eight
    // bytes keep their order.
    EXPECT_EQ(textOf(guidOfBytes(bytes)), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
}

TEST(MakeGUID, MakesDistinctIdentifiers)
{
    const GUID first = MakeGUID();
    const GUID second = MakeGUID();
    EXPECT_NE(std::memcmp(&first, &second, sizeof(GUID)), 0);
    EXPECT_EQ(textOf(first).size(), 38u);
}

} // namespace
} // namespace qv::dsc
