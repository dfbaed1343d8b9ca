/*
 * Checks findKey against a table of worked offsets and codes, then with null arguments and a
 * status already in error. A randomized walk then holds a kept cKeySearch against a fresh findKey,
 * and a kept cForwardSearch against std::string::find. The kept objects live for a whole round, so
 * answers remembered from earlier starts are tested too.
 */
#include "find_key.h"

#include "forward_search.h"
#include "image_status_codes.h"

#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;

const uint8_t* bytesOf(std::string_view text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

struct FindCase {
    const char* data;
    uint32_t start;
    const char* key;
    uint32_t found; // the data's size when not found
    int32_t code;
};

const FindCase kFindCases[] = {
    {"xxKEY:y", 0, "KEY:", 2, 0},
    {"KEY:yKEY:y", 1, "KEY:", 5, 0},
    {"KEY:yKEY:y", 5, "KEY:", 5, 0},
    // At least one byte must follow the key: one that ends the data is not found.
    {"xxKEY:", 0, "KEY:", 6, kImageErrMalformed},
    {"xxKEY:KEY:.", 0, "KEY:", 2, 0},
    {"KEY:y", 1, "KEY:", 5, kImageErrMalformed},
    {"KEY:y", 99, "KEY:", 5, kImageErrMalformed},
    {"", 0, "KEY:", 0, kImageErrMalformed},
    {"abc", 0, "", 3, kImageErrMalformed},
};

TEST(FindKey, FindsTheFirstOccurrenceEndingBeforeTheLastByte)
{
    for (const FindCase& c : kFindCases) {
        const std::string_view data(c.data);
        tPlatStatus status;
        // In xxKEY: only the first 5 of 6 bytes are searched, so the key at 2, which would end at
        // 6, does not fit and the answer is the size, 6.
        EXPECT_EQ(findKey(bytesOf(data), uint32_t(data.size()), c.start, c.key, status), c.found)
            << c.data << " from " << c.start;
        EXPECT_EQ(status.code, c.code) << c.data << " from " << c.start;
    }
}

TEST(FindKey, NullArgumentsAndEarlierErrors)
{
    const std::string_view data = "KEY:y";
    tPlatStatus nullData;
    EXPECT_EQ(findKey(nullptr, 5, 0, "KEY:", nullData), 5u);
    EXPECT_EQ(nullData.code, qverr::qvplaterr_invalidParameter);
    tPlatStatus nullKey;
    EXPECT_EQ(findKey(bytesOf(data), 5, 0, nullptr, nullKey), 5u);
    EXPECT_EQ(nullKey.code, qverr::qvplaterr_invalidParameter);

    // A status that already holds an error is kept, and the reader answers size.
    tPlatStatus earlier;
    QVPLAT_SET(earlier, kImageErrBadByteCount);
    // The key stands at offset 0, so an answer of 5 shows that the search was not used.
    EXPECT_EQ(findKey(bytesOf(data), 5, 0, "KEY:", earlier), 5u);
    EXPECT_EQ(earlier.code, kImageErrBadByteCount);
}

// Kept searches must answer what fresh ones answer, for starts that go forward, stand still,
// jump and go back.
TEST(FindKey, KeptSearchesAnswerAsFreshOnes)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> letter(0, 2);
    for (int round = 0; round < 200; ++round) {
        std::string data(1 + random() % 300, 'a');
        for (char& c : data)
            c = "ab\n"[letter(random)];
        const char* key = "\nab";
        cKeySearch kept(bytesOf(data), uint32_t(data.size()), key);
        cForwardSearch forward(bytesOf(data), uint32_t(data.size()), "ab");
        uint32_t start = 0;
        for (int step = 0; step < 40; ++step) {
            // Steps 12, 25 and 38 jump to a place from 0 to size + 1, which may lie before the
            // last start or past the end; the others advance by 0 to 3.
            start = step % 13 == 12 ? uint32_t(random() % (data.size() + 2))
                                    : start + uint32_t(random() % 4);
            // Both statuses start clean on each step: a miss leaves an error in them, and the next
            // call would then answer size without searching.
            tPlatStatus keptStatus;
            tPlatStatus freshStatus;
            const uint32_t expected =
                findKey(bytesOf(data), uint32_t(data.size()), start, key, freshStatus);
            EXPECT_EQ(kept.find(start, keptStatus), expected) << data << " from " << start;
            EXPECT_EQ(keptStatus.code, freshStatus.code);

            // The forward search got the full size, so unlike the key searches it may match up to
            // the last byte, as std::string::find does.
            const std::size_t plain = data.find("ab", start);
            const uint32_t plainExpected =
                plain == std::string::npos ? cForwardSearch::kNotFound : uint32_t(plain);
            EXPECT_EQ(forward.find(start), plainExpected) << data << " from " << start;
        }
    }
}

} // namespace
