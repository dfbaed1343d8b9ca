/*
 * Runs the raw-data overloads of getImageDataOffset and getNextBlockOffset over one table of small
 * packages, where both must report the same status for the same bytes. A second test covers null
 * data and a status that already holds an error. The offset variable is preset in both tests,
 * which shows whether a failed call wrote to it.
 */
#include "block_framing.h"

#include "image_status_codes.h"
#include "testing/package_test_support.h"

#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace firmware_test;

struct FrameCase {
    const char* what;
    std::string data;
    int32_t code;
    uint32_t payload; // when framed
    uint32_t next;    // when framed; else the data's size
};

const FrameCase kFrameCases[] = {
    {"a block", "HardwareTarget::\r\nByteCount::3\r\n\r\nabc.", 0, 34, 37},
    {"a block after other lines", "x\r\nHardwareTarget::a\r\nByteCount::2\r\n\r\nab\r\n", 0, 38,
     40},
    {"blanks before the number", "HardwareTarget::\r\nByteCount:: \t3\r\n\r\nabc.", 0, 36, 39},
    {"a payload ending on the last byte", "HardwareTarget::\r\nByteCount::3\r\n\r\nabc",
     kImageErrMalformed, 0, 0},
    {"a payload beyond the end", "HardwareTarget::\r\nByteCount::30\r\n\r\nabc.",
     kImageErrMalformed, 0, 0},
    // start + N wraps in 32 bits; in 64 bits it lies beyond the end.
    {"a ByteCount near 2^32", "HardwareTarget::\r\nByteCount::4294967290\r\n\r\nabc.",
     kImageErrMalformed, 0, 0},
    {"a ByteCount that is no number", "HardwareTarget::\r\nByteCount::x3\r\n\r\nabc.",
     kImageErrBadByteCount, 0, 0},
    {"a ByteCount of blanks only", "HardwareTarget::\r\nByteCount::  \r\n\r\n",
     kImageErrBadByteCount, 0, 0},
    // The number is read within the data, which ends right after it: no NUL stops it there.
    {"a ByteCount at the very end", "HardwareTarget::\r\nByteCount::7", kImageErrMalformed, 0, 0},
    {"no empty line", "HardwareTarget::\r\nByteCount::1\r\nabc.", kImageErrMalformed, 0, 0},
    {"no ByteCount line", "HardwareTarget::\r\nBytes::1\r\n\r\nabc.", kImageErrMalformed, 0, 0},
    {"no HardwareTarget line", "Hardware::\r\nByteCount::1\r\n\r\nabc.", kImageErrMalformed, 0, 0},
    {"one byte", ".", kImageErrMalformed, 0, 0},
    {"ByteCount 0", "HardwareTarget::\r\nByteCount::0\r\n\r\n.", 0, 34, 34},
};

TEST(BlockFraming, FindsThePayloadWithinTheData)
{
    for (const FrameCase& c : kFrameCases) {
        const std::vector<uint8_t> bytes = exactBytes(c.data);
        const uint32_t size = uint32_t(bytes.size());
        // No case expects 12345, so finding it afterwards shows that the failed call left the
        // offset alone.
        uint32_t payload = 12345;
        tPlatStatus offsetStatus;
        getImageDataOffset(bytes.data(), size, payload, offsetStatus);
        // A status of its own, because an error left by the first call would make the second
        // return before framing anything.
        tPlatStatus nextStatus;
        const uint32_t next = getNextBlockOffset(bytes.data(), size, nextStatus);
        EXPECT_EQ(offsetStatus.code, c.code) << c.what;
        EXPECT_EQ(nextStatus.code, c.code) << c.what;
        EXPECT_EQ(payload, c.code == 0 ? c.payload : 12345u) << c.what;
        EXPECT_EQ(next, c.code == 0 ? c.next : size) << c.what;
    }
}

TEST(BlockFraming, NullDataAndEarlierErrors)
{
    uint32_t payload = 9;
    tPlatStatus nullOffset;
    getImageDataOffset(nullptr, 40, payload, nullOffset);
    EXPECT_EQ(nullOffset.code, qverr::qvplaterr_invalidParameter);
    EXPECT_EQ(payload, 9u);
    tPlatStatus nullNext;
    EXPECT_EQ(getNextBlockOffset(nullptr, 40, nullNext), 40u);
    EXPECT_EQ(nullNext.code, qverr::qvplaterr_invalidParameter);

    // This block is well formed and would give 34 and 37, so the unchanged 9 and the returned size
    // can only come from the earlier error.
    const std::vector<uint8_t> bytes = exactBytes("HardwareTarget::\r\nByteCount::3\r\n\r\nabc.");
    tPlatStatus earlier;
    QVPLAT_SET(earlier, kImageErrBadByteCount);
    getImageDataOffset(bytes.data(), uint32_t(bytes.size()), payload, earlier);
    EXPECT_EQ(getNextBlockOffset(bytes.data(), uint32_t(bytes.size()), earlier), bytes.size());
    EXPECT_EQ(earlier.code, kImageErrBadByteCount);
    EXPECT_EQ(payload, 9u);
}

} // namespace
