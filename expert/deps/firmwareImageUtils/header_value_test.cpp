#include "header_value.h"

#include "image_status_codes.h"

#include "failing_allocator.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

const uint8_t* bytesOf(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

struct ValueCase {
    std::string_view data;
    const char* key;
    std::string_view value; // the value afterwards; it starts as "unchanged"
    int32_t code;
};

const ValueCase kValueCases[] = {
    {"FileFormat::4\r\nX::y\r\n", "FileFormat::", "4", 0},
    {"A::1\r\nFileFormat::12\r\n", "FileFormat::", "12", 0},
    {"FileFormat::\r\n", "FileFormat::", "", 0},
    // The first occurrence counts, wherever it stands.
    {"xFileFormat::5\r\nFileFormat::6\r\n", "FileFormat::", "5", 0},
    // A lone LF ends the line one byte early: the value loses its last character.
    {"FileFormat::45\nX", "FileFormat::", "4", 0},
    // An LF right after the key leaves no room for the CR: refused, not read backwards.
    {"FileFormat::\nX", "FileFormat::", "unchanged", kImageErrMalformed},
    {"FileFormat::4", "FileFormat::", "unchanged", kImageErrMalformed},
    {"FileFormat::", "FileFormat::", "unchanged", kImageErrMalformed},
    {"FileFormat:", "FileFormat::", "unchanged", kImageErrMalformed},
    {"", "FileFormat::", "unchanged", kImageErrMalformed},
    {std::string_view("Model::a\0b\r\n", 12), "Model::", std::string_view("a\0b", 3), 0},
};

TEST(HeaderValue, ReadsToTheByteBeforeTheLineFeed)
{
    for (const ValueCase& c : kValueCases) {
        std::string value = "unchanged";
        tPlatStatus status;
        getHeaderValue(bytesOf(c.data), uint32_t(c.data.size()), c.key, value, status);
        EXPECT_EQ(status.code, c.code) << c.data;
        EXPECT_EQ(value, c.value) << c.data;
    }
}

TEST(HeaderValue, KeepsTheValueWithinItsLine)
{
    // Only the bytes given are the data: the value must not run on into what follows them.
    const std::string_view data = "Key::abc\r\nmore";
    std::string value;
    tPlatStatus status;
    getHeaderValue(bytesOf(data), 8, "Key::", value, status);
    EXPECT_EQ(status.code, kImageErrMalformed);
    getHeaderValue(bytesOf(data), 9, "Key::", value, status);
    EXPECT_EQ(status.code, kImageErrMalformed);
}

TEST(HeaderValue, NullArgumentsAndEarlierErrors)
{
    std::string value = "unchanged";
    tPlatStatus nullData;
    getHeaderValue(nullptr, 4, "K::", value, nullData);
    EXPECT_EQ(nullData.code, qverr::qvplaterr_invalidParameter);
    const std::string_view data = "K::v\r\n";
    tPlatStatus nullKey;
    getHeaderValue(bytesOf(data), uint32_t(data.size()), nullptr, value, nullKey);
    EXPECT_EQ(nullKey.code, qverr::qvplaterr_invalidParameter);
    tPlatStatus earlier;
    QVPLAT_SET(earlier, kImageErrBadByteCount);
    getHeaderValue(bytesOf(data), uint32_t(data.size()), "K::", value, earlier);
    EXPECT_EQ(earlier.code, kImageErrBadByteCount);
    EXPECT_EQ(value, "unchanged");
}

TEST(HeaderValue, AValueThatCannotBeStoredIsMemoryFull)
{
    const std::string data = "K::" + std::string(100, 'v') + "\r\n";
    std::string value;
    tPlatStatus status;
    {
        qvtest::ScopedAllocationFailure failure(0);
        getHeaderValue(bytesOf(data), uint32_t(data.size()), "K::", value, status);
    }
    EXPECT_EQ(status.code, qverr::qvplaterr_memoryFull);
    EXPECT_TRUE(value.empty());
}

} // namespace
