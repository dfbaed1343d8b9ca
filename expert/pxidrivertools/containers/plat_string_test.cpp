/*
 * These tests pin down the capacity steps, appending a string to itself, termination after a
 * change of length, moves, and the promise that a failure changes nothing. Each test passes its
 * own tPlatStatus through the calls and reads the code at the end, since an error sticks and turns
 * later calls into no-ops. The allocation failures come from the helpers in failing_allocator.h.
 */
#include "plat_string.h"

#include "failing_allocator.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using nQvPxiDriverTools_1_0::tPlatString;
using qverr::tPlatStatus;

TEST(PlatString, ReserveOnEmptyMakesTheMinimumCapacity)
{
    tPlatString text;
    tPlatStatus status;
    text.reserve(10, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(text.capacity(), 127u);
    ASSERT_NE(text.data(), nullptr);
    EXPECT_STREQ(text.c_str(), "");
}

TEST(PlatString, ReserveGrowsByHalfOrToWhatIsAsked)
{
    struct Case {
        uint64_t request;
        uint64_t capacity;
    };
    // One string through all rows: each row starts from the capacity the previous one left.
    const Case kSteps[] = {{0, 127}, {127, 127}, {128, 190}, {191, 285}, {1000, 1000}, {999, 1000}};
    // The append already makes the 127 buffer, so the first two rows change nothing. Then 127 + 63
    // = 190 and 190 + 95 = 285; for 1000 the request wins over 285 + 142 = 427, and 999 already
    // fits.
    tPlatString text;
    tPlatStatus status;
    text.append("kept", status);
    for (const Case& step : kSteps) {
        text.reserve(step.request, status);
        EXPECT_EQ(text.capacity(), step.capacity) << step.request;
        EXPECT_STREQ(text.c_str(), "kept") << step.request;
    }
    EXPECT_EQ(status.code, 0);
}

TEST(PlatString, ReserveWithinTheCapacityKeepsTheBuffer)
{
    tPlatStatus status;
    tPlatString text("abc", status);
    const char* buffer = text.data();
    text.reserve(text.capacity(), status);
    EXPECT_EQ(text.data(), buffer);
}

TEST(PlatString, AppendsARangeOfItself)
{
    struct Case {
        std::string initial;
        uint64_t offset;
        uint64_t count;
    };
    // With "yz" this makes 102 characters, which double to 204 and pass the capacity of 127. The
    // last row starts with 210 characters in a buffer of exactly 210, so 15 more force a move as
    // well.
    const std::string longText(100, 'x');
    // The last two rows outgrow the buffer, so the range moves while it is appended.
    const Case kCases[] = {{"abcdef", 1, 3},
                           {"abcdef", 6, 0},
                           {longText + "yz", 0, 102},
                           {longText + longText + "0123456789", 195, 15}};
    for (const Case& c : kCases) {
        tPlatStatus status;
        tPlatString text(c.initial.c_str(), status);
        text.append(text.data() + c.offset, text.data() + c.offset + c.count, status);
        EXPECT_EQ(status.code, 0);
        EXPECT_EQ(std::string(text.c_str()), c.initial + c.initial.substr(c.offset, c.count));
        EXPECT_EQ(text.length(), c.initial.size() + c.count);
    }
}

TEST(PlatString, ResizeAndTruncateKeepTheTextTerminated)
{
    tPlatStatus status;
    tPlatString text("abc", status);
    text.resize(5, status);
    EXPECT_EQ(text.length(), 5u);
    // Six bytes are compared: three of text, two of filler and the terminator at index 5.
    EXPECT_EQ(std::string(text.data(), 6), std::string("abc\0\0\0", 6));
    text.truncate(2);
    EXPECT_STREQ(text.c_str(), "ab");
    text.truncate(10);
    EXPECT_STREQ(text.c_str(), "ab");
    text.clear();
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_TRUE(text.empty());
}

TEST(PlatString, MovesItsBuffer)
{
    tPlatStatus status;
    tPlatString text("moved", status);
    tPlatString target(std::move(text));
    EXPECT_STREQ(target.c_str(), "moved");
    // The source must give up its pointer, or both destructors would free the same buffer.
    EXPECT_EQ(text.data(), nullptr);
    tPlatString other("other", status);
    other = std::move(target);
    EXPECT_STREQ(other.c_str(), "moved");
}

// Every failure leaves the string exactly as it was.
TEST(PlatString, FailuresLeaveTheTextUnchanged)
{
    tPlatStatus status;
    tPlatString text("abc", status);
    const char* buffer = text.data();
    const uint64_t capacity = text.capacity();
    const auto expectUnchanged = [&](const char* what) {
        EXPECT_EQ(text.data(), buffer) << what;
        EXPECT_EQ(text.capacity(), capacity) << what;
        EXPECT_STREQ(text.c_str(), "abc") << what;
    };

    // Each kind of failure gets a fresh status, because an error left in a shared one would make
    // the next call return before reaching the path under test.
    tPlatStatus overflow;
    text.reserve(UINT64_MAX, overflow);
    EXPECT_EQ(overflow.code, qverr::qvplaterr_memoryFull);
    expectUnchanged("size overflow");

    tPlatStatus refused;
    {
        // One more than the capacity is the smallest request that needs a new buffer. The inner
        // block ends the failure before the expectations run.
        qvtest::ScopedAllocationFailure failure(0);
        text.reserve(capacity + 1, refused);
    }
    EXPECT_EQ(refused.code, qverr::qvplaterr_memoryFull);
    expectUnchanged("allocation failure");

    tPlatStatus earlier;
    QVPLAT_SET(earlier, qverr::kToolsErrInvalidData);
    text.reserve(capacity + 1, earlier);
    text.append("more", earlier);
    text.resize(capacity + 10, earlier);
    // The first error must survive the three skipped calls.
    EXPECT_EQ(earlier.code, qverr::kToolsErrInvalidData);
    expectUnchanged("status already in error");
}

TEST(PlatString, AppendsUnderEveryAllocationFailure)
{
    tPlatString text;
    tPlatStatus status;
    qvtest::forEachAllocationFailure(
        [&] {
            // Both are reset for each run, as a status still in error would stop every append.
            text = tPlatString();
            status = tPlatStatus();
            // The 600 characters take five buffers, with capacities 127, 190, 285, 427 and 640, so
            // a refusal can strike at the first buffer or at any later growth.
            for (int i = 0; i < 300; ++i)
                text.append("ab", status);
        },
        [&](bool refused) {
            EXPECT_EQ(status.code, refused ? qverr::qvplaterr_memoryFull : 0);
            EXPECT_EQ(text.length() == 600, !refused);
            // An odd length would mean that an append was left half done.
            EXPECT_EQ(text.length() % 2, 0u);
        });
}

} // namespace
