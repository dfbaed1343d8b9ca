/*
 * Checks how slot paths are parsed, printed and copied, and what remains of them after a failure.
 * One table of texts drives three tests: parsing with printing, parsing the printed form again,
 * and parsing from buffers of exact size. The remaining tests set up an error or a refused
 * allocation and check that the caller's text, the root and the hops are what the failure should
 * leave.
 */
#include "slot_path.h"

#include "failing_allocator.h"
#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using nQvPxiDriverTools_1_0::cSlotPath;
using nQvPxiDriverTools_1_0::tPlatString;
using qverr::tPlatStatus;

// Works on a path in error as well, since the iterators walk the ring of hops without looking at
// the path's status.
std::vector<uint8_t> hopsOf(const cSlotPath& path)
{
    return std::vector<uint8_t>(path.begin(), path.end());
}

// Only for paths whose own status is clean: toText hands a stored error to the local status, and
// the expectation here would then fail.
std::string textOf(const cSlotPath& path)
{
    tPlatString text;
    tPlatStatus status;
    path.toText(text, status);
    EXPECT_EQ(status.code, 0);
    return text.c_str();
}

// Root and hops are the state after the call even where code is an error, because a failed parse
// keeps what it had read.
struct ParseCase {
    const char* text;
    uint8_t root;
    std::vector<uint8_t> hops;
    int32_t code;
    // The normalized form, which may differ from the input: "MR1f:0a" prints as "MR1F:0A".
    const char* printed;
};

// Some rows depend on fixed offsets. In "MR1:0A" the root scan stops at the colon and gives 1, but
// the hops still start at offset 5, the "A", which reads as 0x0A. "3" has no colon, so it is no
// decimal root and is read again as a hop. In "-1:01" the minus wraps the root to all ones, whose
// low byte is 0xFF.
const ParseCase kParseCases[] = {
    {"MR00:1C,00", 0x00, {0x1C, 0x00}, 0, "MR00:1C,00"},
    {"MR1f:0a", 0x1F, {0x0A}, 0, "MR1F:0A"},
    {"MRFF:01,02,03", 0xFF, {0x01, 0x02, 0x03}, 0, "MRFF:01,02,03"},
    {"3:04,05", 3, {0x04, 0x05}, 0, "MR03:04,05"},
    {"255:FF", 0xFF, {0xFF}, 0, "MRFF:FF"},
    {"5:", 5, {}, 0, "MR05:"},
    {"04,05", 0, {0x04, 0x05}, 0, "MR00:04,05"},
    {"", 0, {}, 0, "MR00:"},
    {"MR00:", 0, {}, 0, "MR00:"},
    // A trailing comma is accepted.
    {"MR00:1C,", 0, {0x1C}, 0, "MR00:1C"},
    // A hop that is not hexadecimal fails and keeps what came before it.
    {"MR00:1C,ZZ", 0, {0x1C}, qverr::kToolsErrInvalidData, "MR00:1C"},
    {"MR00:1C,,05", 0, {0x1C}, qverr::kToolsErrInvalidData, "MR00:1C"},
    {"MR07:ZZ", 7, {}, qverr::kToolsErrInvalidData, "MR07:"},
    {"_", 0, {}, qverr::kToolsErrInvalidData, "MR00:"},
    // Hops are two characters wide: a shorter one or another separator ends the list.
    {"MR00:1,02", 0, {0x01}, 0, "MR00:01"},
    {"MR00:1C;05", 0, {0x1C}, 0, "MR00:1C"},
    {"MR00:1C05", 0, {0x1C}, 0, "MR00:1C"},
    {"MR00:123", 0, {0x12}, 0, "MR00:12"},
    // The hops of the marked form start after "MR", two characters and one more.
    {"MR1:0A", 0x01, {0x0A}, 0, "MR01:0A"},
    {"MR1F", 0x1F, {}, 0, "MR1F:"},
    // Texts that end early: inside the root, inside a hop, after a comma.
    {"MR", 0, {}, qverr::kToolsErrInvalidData, "MR00:"},
    {"MR0", 0, {}, 0, "MR00:"},
    {"M", 0, {}, qverr::kToolsErrInvalidData, "MR00:"},
    {"MR00:1C,0", 0, {0x1C, 0x00}, 0, "MR00:1C,00"},
    {"MR00:1", 0, {0x01}, 0, "MR00:01"},
    {"3:", 3, {}, 0, "MR03:"},
    {"3", 0, {0x03}, 0, "MR00:03"},
    // Fields read as scanf reads them: white space skipped, a sign, a "0x" prefix.
    {" 3:04", 3, {0x04}, 0, "MR03:04"},
    {"-1:01", 0xFF, {0x01}, 0, "MRFF:01"},
    {"MR00:-1,+2", 0, {0xFF, 0x02}, 0, "MR00:FF,02"},
    {"MR00:0x,05", 0, {0x00, 0x05}, 0, "MR00:00,05"},
    {"MR00: 1,02", 0, {0x01, 0x02}, 0, "MR00:01,02"},
    {"MR00:   ", 0, {}, qverr::kToolsErrInvalidData, "MR00:"},
};

TEST(SlotPath, ParsesAndPrintsText)
{
    // One path through every row: each parse replaces what the one before left.
    cSlotPath path;
    for (const ParseCase& c : kParseCases) {
        tPlatStatus status;
        path.fromText(c.text, status);
        EXPECT_EQ(status.code, c.code) << c.text;
        EXPECT_EQ(path.root(), c.root) << c.text;
        EXPECT_EQ(hopsOf(path), c.hops) << c.text;
        // Printing succeeds after a failed parse too: fromText reports bad text in the caller's
        // status and leaves the path's own status alone.
        EXPECT_EQ(textOf(path), c.printed) << c.text;
        if (c.code != 0) {
            EXPECT_STREQ(status.component, "qvkylcfe") << c.text;
        }
    }
}

// Rows whose input was rejected take part as well, since their printed form holds just the hops
// that were kept and must parse without error.
TEST(SlotPath, PrintedTextParsesBackToTheSamePath)
{
    for (const ParseCase& c : kParseCases) {
        cSlotPath path;
        tPlatStatus status;
        path.fromText(c.printed, status);
        EXPECT_EQ(status.code, 0) << c.printed;
        EXPECT_EQ(path.root(), c.root) << c.printed;
        EXPECT_EQ(hopsOf(path), c.hops) << c.printed;
    }
}

// Each text is parsed from a buffer of its exact size, so that reading past its NUL is caught.
TEST(SlotPath, NeverReadsPastTheEndOfTheText)
{
    for (const ParseCase& c : kParseCases) {
        const std::string text = c.text;
        // The extra one copies the NUL as the last element. "MR1F" shows the need: its NUL is at
        // offset 4, so jumping straight to the hops at offset 5 would leave the buffer.
        std::vector<char> exact(text.c_str(), text.c_str() + text.size() + 1);
        cSlotPath path;
        tPlatStatus status;
        path.fromText(exact.data(), status);
        EXPECT_EQ(hopsOf(path), c.hops) << c.text;
    }
}

TEST(SlotPath, StatusAlreadyInErrorChangesNothing)
{
    cSlotPath path;
    tPlatStatus fresh;
    path.fromText("MR02:03", fresh);

    tPlatStatus status;
    QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
    // Returns before the old hops are cleared, so root 2 and hop 03 from the first parse must
    // still be there.
    path.fromText("MR00:1C,00", status);
    EXPECT_EQ(path.root(), 2);
    EXPECT_EQ(hopsOf(path), std::vector<uint8_t>{0x03});

    tPlatString text("unchanged", fresh);
    path.toText(text, status);
    EXPECT_STREQ(text.c_str(), "unchanged");
    EXPECT_EQ(status.code, qverr::qvplaterr_invalidParameter);
}

TEST(SlotPath, CopiesRootAndHops)
{
    cSlotPath path;
    tPlatStatus status;
    path.fromText("MR0A:01,02,03", status);
    const cSlotPath copy(path);
    // Empties the source, so a copy that shared its nodes instead of owning its own would lose its
    // hops here.
    path.fromText("", status);
    EXPECT_EQ(copy.root(), 0x0A);
    EXPECT_EQ(hopsOf(copy), (std::vector<uint8_t>{0x01, 0x02, 0x03}));
    EXPECT_EQ(textOf(copy), "MR0A:01,02,03");
}

// A copy that ran out of memory keeps the failure and hands it to whoever uses it next.
TEST(SlotPath, PathInErrorCopiesItsErrorToTheCaller)
{
    cSlotPath path;
    tPlatStatus status;
    path.fromText("MR0A:01,02", status);
    // Optional, so that the copy can be constructed while allocations fail and still be used after
    // that scope has ended.
    std::optional<cSlotPath> copy;
    {
        // With 1 the first hop's allocation succeeds and the second is refused, which is why the
        // copy ends up with 01 but not 02.
        qvtest::ScopedAllocationFailure failure(1);
        copy.emplace(path);
        ASSERT_TRUE(failure.failed());
    }
    EXPECT_EQ(hopsOf(*copy), std::vector<uint8_t>{0x01});

    tPlatStatus printing;
    tPlatString text("unchanged", printing);
    copy->toText(text, printing);
    EXPECT_EQ(printing.code, qverr::qvplaterr_memoryFull);
    EXPECT_STREQ(text.c_str(), "unchanged");

    tPlatStatus parsing;
    // The stored error is checked before anything is cleared, so a valid text neither repairs the
    // path nor changes its root and hop.
    copy->fromText("MR00:1C", parsing);
    EXPECT_EQ(parsing.code, qverr::qvplaterr_memoryFull);
    EXPECT_EQ(copy->root(), 0x0A);
    EXPECT_EQ(hopsOf(*copy), std::vector<uint8_t>{0x01});

    // The copy constructor merges the source's status into the new path, so the error survives a
    // second copy made with memory available.
    const cSlotPath copyOfCopy(*copy);
    tPlatStatus printingCopy;
    copyOfCopy.toText(text, printingCopy);
    EXPECT_EQ(printingCopy.code, qverr::qvplaterr_memoryFull);
}

TEST(SlotPath, AllocationFailureLinksNoFurtherHop)
{
    const std::vector<uint8_t> all{0x01, 0x02, 0x03};
    std::optional<cSlotPath> path;
    tPlatStatus status;
    qvtest::forEachAllocationFailure(
        [&] {
            // This body runs repeatedly and must start afresh each time: a status still in error
            // from the previous run would make fromText return without parsing.
            path.emplace();
            status = tPlatStatus();
            path->fromText("MR00:01,02,03", status);
        },
        [&](bool refused) {
            const std::vector<uint8_t> hops = hopsOf(*path);
            EXPECT_EQ(status.code, refused ? qverr::qvplaterr_memoryFull : 0);
            EXPECT_EQ(hops.size() < all.size(), refused);
            // Hops are appended in order and parsing stops at the first refusal, so whatever was
            // kept must be the front part of the full list.
            EXPECT_TRUE(std::equal(hops.begin(), hops.end(), all.begin()));
        });
}

TEST(SlotPath, PrintingUnderAllocationFailureKeepsTheOldText)
{
    cSlotPath path;
    tPlatStatus status;
    path.fromText("MR00:1C,00", status);
    tPlatString text;
    tPlatStatus printing;
    qvtest::forEachAllocationFailure(
        [&] {
            // Resetting to empty makes "" the old text that a refused run must leave in place;
            // toText swaps its result in only once it is complete.
            text = tPlatString();
            printing = tPlatStatus();
            path.toText(text, printing);
        },
        [&](bool refused) {
            EXPECT_EQ(printing.code, refused ? qverr::qvplaterr_memoryFull : 0);
            EXPECT_STREQ(text.c_str(), refused ? "" : "MR00:1C,00");
        });
}

} // namespace
