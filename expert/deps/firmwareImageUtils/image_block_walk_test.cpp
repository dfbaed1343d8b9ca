#include "image_block_walk.h"

#include "image_status_codes.h"
#include "testing/package_test_support.h"

#include "failing_allocator.h"
#include "status/platform_codes.h"
#include "tools/kylpkg/package_writer.h"

#include <qvkylcfe/cxresult.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

namespace {

using namespace firmware_test;

// The three bytes that the Base64 text TWFu decodes to; their CRC is 555286287.
const std::vector<uint8_t> kMan = {'M', 'a', 'n'};

kylpkg::tPackageImage imageOf(uint32_t target, const char* version, std::vector<uint8_t> bytes)
{
    kylpkg::tPackageImage image;
    image.target = target;
    image.version = version;
    image.bytes = std::move(bytes);
    return image;
}

// Without the i >> 8 term the pattern would repeat every 256 bytes, as 256 * 7 is a multiple of
// 256. With it, bytes 256 apart differ by one, so a piece decoded to the wrong place shows up.
std::vector<uint8_t> patterned(std::size_t count, uint8_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(seed + i * 7 + (i >> 8));
    return bytes;
}

// The versions cover both readings: 1.2.3f45 packs to 0x0123C02D, where 01, 2 and 3 are the
// leading numbers and 2D is 45, while 5 holds no full stop and stays a plain number. The target
// 2147483647 is the largest that the signed reading of ImageTarget can give.
TEST(ImageBlockWalk, LoadsEveryImageOfAWrittenPackage)
{
    kylpkg::tPackage package;
    package.version = "26.3.0f238";
    package.images = {imageOf(0, "1.2.3f45", patterned(1, 1)), imageOf(7, "5", patterned(5000, 2)),
                      imageOf(2147483647, "26.3.0f238", patterned(57, 3))};
    const std::vector<uint8_t> bytes = exactBytes(kylpkg::writePackage(package));
    const LoadOutcome load = loadAll(bytes);
    const InspectOutcome inspect = inspectAll(bytes);
    EXPECT_FALSE(load.threw);
    const std::vector<LoadedBlock> expected = {{0, 0x0123C02D, patterned(1, 1)},
                                               {7, 5, patterned(5000, 2)},
                                               {2147483647, 0x1A30C0EE, patterned(57, 3)}};
    EXPECT_EQ(load.loaded, expected);
    expectFacesAgree(load, inspect);
    EXPECT_EQ(inspect.report.end, eWalkEnd::noFurtherBlock);
    EXPECT_EQ(inspect.report.endOffset, bytes.size() - 2); // the separator after the last block
    // An assertion that stops the test, since the lines below index the second block.
    ASSERT_EQ(inspect.blocks.size(), 3u);
    EXPECT_EQ(inspect.blocks[1].statedLength, 5000u);
    EXPECT_EQ(inspect.blocks[1].versionText, "5");
    EXPECT_EQ(inspect.blocks[1].statedCrc, inspect.blocks[1].computedCrc);
}

// How loadImageBlocks ends: it returns, throws E_FAIL as an HRESULT exception, or throws an
// exception that carries the walk's status.
enum class Ends { succeeding, failing, withStatus };

struct WalkCase {
    const char* what;
    std::string package;
    Ends ends;
    int32_t code; // E_FAIL, or the status the walk throws
    // Blocks the visitor received before the walk ended, counted for failing walks as well: a good
    // block followed by a refused one gives 1.
    std::size_t loadedBefore;
};

// Adds the header only. A case appends the final line end itself, because without it the last
// block's payload would end on the file's last byte and not frame.
std::string packageOf(std::string_view blocks)
{
    return std::string(kHeader) + std::string(blocks);
}

// Sets the one line that the member pointer names and leaves the others at their defaults, so that
// a refusal can be traced to that line.
SubHeader with(std::string SubHeader::*line, std::string value)
{
    SubHeader subHeader;
    subHeader.*line = std::move(value);
    return subHeader;
}

// Loads as target 3, version 1.0.0f1 (0x0100C001) and the bytes of kMan; the table's test compares
// every loaded block with these values.
const std::string kGood = goodBlock();

std::vector<WalkCase> walkCases()
{
    return {
        {"one block", packageOf(kGood + "\r\n"), Ends::succeeding, 0, 1},
        {"no block", packageOf("\r\n"), Ends::failing, E_FAIL, 0},
        // A payload may not end on the file's last byte.
        {"a first block ending the file", packageOf(kGood), Ends::failing, E_FAIL, 0},
        {"a second block ending the file", packageOf(kGood + kGood), Ends::succeeding, 0, 1},
        {"bytes after the last block that do not frame",
         packageOf(kGood + "\r\nHardwareTarget::card\r\nByteCount::9"), Ends::succeeding, 0, 1},
        {"a ByteCount that is no number",
         packageOf(kGood + "\r\nHardwareTarget::x\r\nByteCount::x\r\n\r\nab"), Ends::succeeding, 0,
         1},
        // Framing errors end the walk; errors inside a framed block fail it.
        {"header version 2",
         packageOf(kGood + blockOf(payloadOf(with(&SubHeader::headerVersion, "2"))) + "\r\n"),
         Ends::failing, E_FAIL, 1},
        {"update type without quotes",
         packageOf(kGood + blockOf(payloadOf(with(&SubHeader::updateType, "FWUpdate"))) + "\r\n"),
         Ends::failing, E_FAIL, 1},
        {"update type with a blank after it",
         packageOf(blockOf(payloadOf(with(&SubHeader::updateType, "\"FWUpdate\" "))) + "\r\n"),
         Ends::failing, E_FAIL, 0},
        {"a stated length that differs",
         packageOf(kGood + blockOf(payloadOf(with(&SubHeader::length, "4"))) + "\r\n"),
         Ends::failing, E_FAIL, 1},
        {"a stated CRC that differs",
         packageOf(kGood + blockOf(payloadOf(with(&SubHeader::crc, "555286288"))) + "\r\n"),
         Ends::failing, E_FAIL, 1},
        {"text of skipped bytes only",
         packageOf(blockOf(payloadOf(with(&SubHeader::length, "0"), "====\r\n")) + "\r\n"),
         Ends::failing, E_FAIL, 0},
        {"an empty text", packageOf(kGood + blockOf(payloadOf(SubHeader{}, "")) + "\r\n"),
         Ends::withStatus, qverr::qvplaterr_invalidParameter, 1},
        // The payload is empty, so the empty line found after it is the sub-header's, beyond
        // the payload's end: the text would start after its end.
        {"ByteCount 0",
         packageOf("\r\nHardwareTarget::card\r\nByteCount::0\r\n\r\n" + payloadOf(SubHeader{}) +
                   "\r\n"),
         Ends::withStatus, kImageErrMalformed, 0},
        // The sub-header's empty line is the first that begins at or after the payload's start:
        // a payload whose first line is empty still has its sub-header, ended by the empty line
        // after it.
        {"a payload that starts with an empty line",
         packageOf(blockOf("\r\n" + payloadOf(SubHeader{})) + "\r\n"), Ends::succeeding, 0, 1},
        // Without its own empty line the payload's text would start at the next block's.
        {"a payload without its empty line",
         packageOf(blockOf(SubHeader{}.lines() + "TWFu\r\n") + kGood + "\r\n"), Ends::withStatus,
         kImageErrMalformed, 0},
        // start + N wraps in 32 bits to just before the block: bounded in 64 bits, it does not
        // frame and the walk ends after the first block.
        {"a ByteCount near 2^32",
         packageOf(kGood + "\r\nHardwareTarget::card\r\nByteCount::4294967200\r\n\r\n" +
                   payloadOf(SubHeader{}) + "\r\n"),
         Ends::succeeding, 0, 1},
        {"a ByteCount beyond 32 bits",
         packageOf("\r\nHardwareTarget::card\r\nByteCount::99999999999\r\n\r\n" +
                   payloadOf(SubHeader{}) + "\r\n"),
         Ends::failing, E_FAIL, 0},
        // The first block's room comes from the first "\nByteCount::" of the file, here a line
        // of the header that says 2: the 3 bytes of its text do not fit.
        {"a header line that sizes the first block",
         "FileCRC::1\r\nByteCount::2\r\n" + std::string(kHeader.substr(12)) + kGood + "\r\n",
         Ends::failing, E_FAIL, 0},
        // The sub-header keys are the first after the block's start: a block lacking its CRC
        // line takes the next one's, which here fits.
        {"a sub-header key taken from the next block",
         packageOf(blockOf("Version::1.0.0f1\r\nHeaderVersion::1\r\nImageTarget::3\r\n"
                           "UpdateType::\"FWUpdate\"\r\nByteCount::3\r\n\r\nTWFu\r\n") +
                   kGood + "\r\n"),
         Ends::succeeding, 0, 2},
    };
}

TEST(ImageBlockWalk, EndsAndFailsWhereTheFormatSays)
{
    for (const WalkCase& c : walkCases()) {
        const std::vector<uint8_t> bytes = exactBytes(c.package);
        const LoadOutcome load = loadAll(bytes);
        const InspectOutcome inspect = inspectAll(bytes);
        EXPECT_EQ(load.threw, c.ends != Ends::succeeding) << c.what;
        if (c.ends != Ends::succeeding) {
            EXPECT_EQ(load.hresult, c.ends == Ends::failing) << c.what;
            EXPECT_EQ(load.code, c.code) << c.what;
        }
        EXPECT_EQ(load.loaded.size(), c.loadedBefore) << c.what;
        for (const LoadedBlock& block : load.loaded)
            EXPECT_EQ(block, (LoadedBlock{3, 0x0100C001, kMan})) << c.what;
        expectFacesAgree(load, inspect);
        EXPECT_TRUE(onePassAgrees(bytes)) << c.what;
    }
}

// The loading face answers several of these refusals with the same E_FAIL; only the report tells
// them apart. A stated length of 2 gives lengthMismatch and not decodedTooLong, because the room
// for decoding comes from the block's own ByteCount and not from the sub-header's. The update type
// in capitals is refused because the comparison is exact.
TEST(ImageBlockWalk, ReportsWhyABlockIsRefused)
{
    struct Refusal {
        std::string block;
        eBlockVerdict verdict;
    };
    const Refusal refusals[] = {
        {blockOf(payloadOf(with(&SubHeader::headerVersion, "0"))),
         eBlockVerdict::wrongHeaderVersion},
        {blockOf(payloadOf(with(&SubHeader::updateType, "\"FWUPDATE\""))),
         eBlockVerdict::wrongUpdateType},
        {blockOf(payloadOf(with(&SubHeader::length, "2"))), eBlockVerdict::lengthMismatch},
        {blockOf(payloadOf(with(&SubHeader::crc, "1"))), eBlockVerdict::crcMismatch},
        {blockOf(payloadOf(SubHeader{}, "")), eBlockVerdict::emptyText},
        {"\r\nHardwareTarget::card\r\nByteCount::0\r\n\r\n" + payloadOf(SubHeader{}),
         eBlockVerdict::textOutsidePayload},
    };
    // The good block in front puts the refused one at index 1 and shows that the visitor receives
    // it too, after the loaded one.
    for (const Refusal& r : refusals) {
        const InspectOutcome inspect = inspectAll(exactBytes(packageOf(kGood + r.block + "\r\n")));
        EXPECT_EQ(inspect.report.end, eWalkEnd::blockRefused);
        EXPECT_EQ(inspect.report.refusal, r.verdict);
        ASSERT_EQ(inspect.blocks.size(), 2u);
        EXPECT_EQ(inspect.blocks[1].verdict, r.verdict);
        EXPECT_EQ(inspect.blocks[1].index, 1u);
    }
    // The stated and the computed CRC of a block that does not match, for the tool to show.
    const InspectOutcome crc =
        inspectAll(exactBytes(packageOf(blockOf(payloadOf(with(&SubHeader::crc, "77"))) + "\r\n")));
    // The length and computed CRC are filled in because the CRC is compared only after decoding. A
    // block refused for its header version or update type would keep 0 in both.
    ASSERT_EQ(crc.blocks.size(), 1u);
    EXPECT_EQ(crc.blocks[0].statedCrc, 77u);
    EXPECT_EQ(crc.blocks[0].computedCrc, 555286287u);
    EXPECT_EQ(crc.blocks[0].statedLength, 3u);
    EXPECT_EQ(crc.blocks[0].length, 3u);
}

// A full stop anywhere selects the packed reading, so "7 ." gives 0 and not 7. Without one the
// text is read as a signed number: -1 wraps to 0xFFFFFFFF, 3000000000 stops at 0x7FFFFFFF, and v2,
// which starts with no digit, gives 0. The version is never judged, so each of these blocks still
// loads.
TEST(ImageBlockWalk, VersionsArePackedOrPlainNumbers)
{
    struct VersionCase {
        const char* text;
        uint32_t version;
    };
    const VersionCase versions[] = {
        {"5", 5},   {"1.0.0f0", 0x0100C000}, {"1.0.0f0 beta", 0x0100C000},
        {"7 .", 0}, {"-1", 0xFFFFFFFF},      {"3000000000", 0x7FFFFFFF},
        {"v2", 0}};
    for (const VersionCase& v : versions) {
        const LoadOutcome load = loadAll(
            exactBytes(packageOf(blockOf(payloadOf(with(&SubHeader::version, v.text))) + "\r\n")));
        ASSERT_EQ(load.loaded.size(), 1u) << v.text;
        EXPECT_EQ(load.loaded[0].version, v.version) << v.text;
    }
}

TEST(ImageBlockWalk, APackageBeyond32BitsIsRefusedUnread)
{
    // There are no bytes behind the claimed size of 2^32, so the refusal has to come from the size
    // alone, before any read.
    const std::vector<uint8_t> none;
    const LoadOutcome load = loadAll(none, uint64_t(1) << 32);
    EXPECT_TRUE(load.hresult);
    EXPECT_EQ(load.code, E_FAIL);
    EXPECT_EQ(inspectAll(none, uint64_t(1) << 32).report.end, eWalkEnd::imageTooLarge);
    // Null data is not refused up front: no block frames, the loaded count stays 0, and the walk
    // ends in the same E_FAIL as a package without blocks. Another type of exception would escape
    // this handler and fail the test.
    const LoadOutcome nullData = [] {
        LoadOutcome outcome;
        try {
            loadImageBlocks(nullptr, 64, [](const tImageBlock&) {});
        } catch (const confixcpp::HResultException& e) {
            outcome.threw = true;
            outcome.code = e.code();
        }
        return outcome;
    }();
    EXPECT_TRUE(nullData.threw);
    EXPECT_EQ(nullData.code, E_FAIL);
}

// The decode buffer is the walk's only allocation: when it cannot be had, the expert's face
// throws std::bad_alloc (E_OUTOFMEMORY at the host), leaking nothing, and the tools' face
// reports it.
TEST(ImageBlockWalk, ADecodeBufferThatCannotBeHad)
{
    // Two equal blocks need room for the same number of bytes, so the second reuses the first
    // one's buffer and allocates nothing.
    const std::vector<uint8_t> bytes = exactBytes(packageOf(kGood + kGood + "\r\n"));
    bool threw = false;
    const long loadRuns = qvtest::forEachAllocationFailure(
        [&] {
            // Reset on each run, since the same lambda is called again for every allocation made
            // to fail.
            threw = false;
            try {
                loadImageBlocks(bytes.data(), bytes.size(), [](const tImageBlock&) {});
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        },
        [&](bool refused) { EXPECT_EQ(threw, refused); });
    // A single run would mean that no allocation had been refused, and the comparison above would
    // have shown nothing.
    EXPECT_GT(loadRuns, 1);

    // inspectImageBlocks takes the visitor interface only, not a callable. This one allocates
    // nothing, so an outOfMemory report can only stem from the walk; a visitor's own bad_alloc
    // would be reported the same way.
    struct Ignore final : iImageBlockVisitor {
        void visit(const tImageBlock&) override {}
    } ignore;
    tBlockWalkReport report;
    const long inspectRuns = qvtest::forEachAllocationFailure(
        [&] { report = inspectImageBlocks(bytes.data(), bytes.size(), ignore); },
        [&](bool refused) {
            EXPECT_EQ(report.end == eWalkEnd::outOfMemory, refused);
            if (refused) {
                EXPECT_EQ(report.status.code, qverr::qvplaterr_memoryFull);
            }
        });
    // Both faces drive the same reader, so they have the same allocations to refuse.
    EXPECT_EQ(inspectRuns, loadRuns);
    // The report is overwritten by each run and now holds the last one, in which nothing was
    // refused.
    EXPECT_TRUE(report.succeeded());
}

} // namespace
