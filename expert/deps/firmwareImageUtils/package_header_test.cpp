/*
 * Builds package texts in memory and compares what checkPackageHeader reports: refusal bits, value
 * texts, numbers and statuses. Most packages come from headerWith, which puts a matching FileCRC
 * line in front, so that a refusal stems from the line a case replaces and not from the CRC. The
 * whole refusal mask is compared, so an unexpected extra bit fails a case as well.
 */
#include "package_header.h"

#include "image_status_codes.h"
#include "testing/package_test_support.h"

#include "status/platform_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace firmware_test;

constexpr std::string_view kFormat = "FileFormat::4\r\n";
constexpr std::string_view kModels = "SupportedModelList::QV PCIe-KX16\r\n";
constexpr std::string_view kVersion = "PackageVersion::26.3.0f238\r\n";

// The FileCRC line is made last, over the assembled text, so even a header with a bad or absent
// line has a matching CRC.
std::string headerWith(std::string_view format, std::string_view models, std::string_view version)
{
    return withFileCrc(std::string(format) + std::string(models) + std::string(version) +
                       goodBlock() + "\r\n");
}

// The byte buffer dies on return; the result stays valid because it holds its texts as its own
// strings.
tPackageHeaderCheck check(const std::string& package)
{
    const std::vector<uint8_t> bytes = exactBytes(package);
    return checkPackageHeader(bytes.data(), bytes.size());
}

struct HeaderCase {
    const char* what;
    std::string package;
    uint32_t refusals;
};

TEST(PackageHeader, ChecksFormatModelsVersionAndCrc)
{
    // The last column is the exact mask, 0 meaning accepted. A value that cannot be read gives
    // kHeaderValueUnreadable alone, since the check on its content is skipped: without a version
    // line kHeaderVersionMalformed stays clear. The model is searched as a substring of 12
    // characters, so it may stand anywhere in the list but may not be cut short.
    const HeaderCase cases[] = {
        {"a good header", headerWith(kFormat, kModels, kVersion), 0},
        {"format 3", headerWith("FileFormat::3\r\n", kModels, kVersion), kHeaderFormatTooLow},
        // Compared as uint32: -1 is 0xFFFFFFFF and passes.
        {"format -1", headerWith("FileFormat::-1\r\n", kModels, kVersion), 0},
        {"format beyond int32", headerWith("FileFormat::99999999999\r\n", kModels, kVersion), 0},
        {"format not a number", headerWith("FileFormat::four\r\n", kModels, kVersion),
         kHeaderFormatTooLow},
        // A lone LF costs the value its last character: "45" reads as 4.
        {"format with a lone LF", headerWith("FileFormat::45\n", kModels, kVersion), 0},
        {"format with a lone LF, cut to 3", headerWith("FileFormat::35\n", kModels, kVersion),
         kHeaderFormatTooLow},
        {"models exactly the card",
         headerWith(kFormat, "SupportedModelList::QV PCIe-KX16\r\n", kVersion), 0},
        {"models among others",
         headerWith(kFormat, "SupportedModelList::QV PCIe-KX8, QV PCIe-KX16, QV X\r\n", kVersion),
         0},
        {"models with 11 of its characters",
         headerWith(kFormat, "SupportedModelList::QV PCIe-KX1\r\n", kVersion), kHeaderModelMissing},
        {"a malformed version", headerWith(kFormat, kModels, "PackageVersion::26.03.0f238\r\n"),
         kHeaderVersionMalformed},
        // 0.0.0d0 is well formed but packs to 0 like a malformed text, the same as a card whose
        // version cannot be read.
        {"version 0", headerWith(kFormat, kModels, "PackageVersion::0.0.0d0\r\n"),
         kHeaderVersionMalformed},
        {"no version line", headerWith(kFormat, kModels, ""), kHeaderValueUnreadable},
        {"an LF right after a key", headerWith("FileFormat::\n4\r\n", kModels, kVersion),
         kHeaderValueUnreadable},
        {"two faults", headerWith("FileFormat::2\r\n", "SupportedModelList::QV\r\n", kVersion),
         kHeaderFormatTooLow | kHeaderModelMissing},
    };
    for (const HeaderCase& c : cases) {
        const tPackageHeaderCheck result = check(c.package);
        EXPECT_EQ(result.refusals, c.refusals) << c.what;
        EXPECT_EQ(result.accepted(), c.refusals == 0) << c.what;
    }
}

TEST(PackageHeader, ReportsWhatItRead)
{
    const tPackageHeaderCheck result = check(headerWith("FileFormat::-1\r\n", kModels, kVersion));
    EXPECT_TRUE(result.accepted());
    EXPECT_EQ(result.format, 0xFFFFFFFFu);
    EXPECT_EQ(result.formatValue.text, "-1");
    EXPECT_EQ(result.modelsValue.text, "QV PCIe-KX16");
    EXPECT_EQ(result.versionValue.text, "26.3.0f238");
    // In hex the packed version shows its parts: 0x1A is 26, the digits 3 and 0 follow, and the
    // last byte 0xEE is 238.
    EXPECT_EQ(result.packageVersion, 0x1A30C0EEu);
    EXPECT_EQ(result.fileCrc, result.computedCrc);
    // withFileCrc writes the CRC in plain decimal, so an equal text shows that the value lost or
    // gained no character.
    EXPECT_EQ(result.fileCrcValue.text, std::to_string(result.fileCrc));
}

TEST(PackageHeader, ACrcThatDiffersIsRefused)
{
    // The package ends in "TWFu" and two CR LF pairs, so the fifth byte from the end is 'u', which
    // becomes 't'. FileCRC was computed before the change, and the header lines stay intact, so
    // only the CRC check fails.
    std::string package = headerWith(kFormat, kModels, kVersion);
    package[package.size() - 5] ^= 1; // one bit of the last Base64 character
    const tPackageHeaderCheck result = check(package);
    EXPECT_EQ(result.refusals, kHeaderCrcMismatch);
    EXPECT_NE(result.fileCrc, result.computedCrc);
}

TEST(PackageHeader, AMissingValueIsReportedWithTheOthers)
{
    const std::string package = headerWith(kFormat, "", kVersion);
    const tPackageHeaderCheck result = check(package);
    EXPECT_EQ(result.refusals, kHeaderValueUnreadable);
    // FileCRC and FileFormat read well, so the first failure, which the shared status keeps, is
    // that of the model list.
    EXPECT_EQ(result.status.code, kImageErrMalformed);
    EXPECT_EQ(result.modelsValue.status.code, kImageErrMalformed);
    EXPECT_TRUE(result.formatValue.read());
    // PackageVersion is read after the missing list: one failed read does not stop the later ones.
    EXPECT_TRUE(result.versionValue.read());
    EXPECT_EQ(result.packageVersion, 0x1A30C0EEu);
}

TEST(PackageHeader, TheCrcCoversWhatFollowsTheFileCrcLine)
{
    // A FileCRC of 0 over nothing: the range after the line is empty and its CRC is 0.
    const tPackageHeaderCheck empty = check("FileCRC::0\r\n");
    // The line has 12 bytes and the range starts at 11 + 1 = 12, the package's size, so no CRC is
    // computed and the field keeps its 0. The refusal comes from the other three values.
    EXPECT_EQ(empty.computedCrc, 0u);
    EXPECT_EQ(empty.refusals, kHeaderValueUnreadable);
    // Without a FileCRC line the range starts at offset 11 all the same.
    const std::string rest = "FileFormat::4\r\n";
    const tPackageHeaderCheck missing = check("0123456789A" + rest);
    EXPECT_EQ(missing.computedCrc,
              imageCrc32(reinterpret_cast<const uint8_t*>(rest.data()), rest.size()));
    EXPECT_EQ(missing.fileCrcValue.status.code, kImageErrMalformed);
}

TEST(PackageHeader, APackageBeyond32BitsIsRefusedUnread)
{
    // Nothing may be read: the data pointer is not even valid.
    const tPackageHeaderCheck result = checkPackageHeader(nullptr, uint64_t(1) << 32);
    // 1 << 32 is one more than the largest size accepted, and the check returns before any read.
    EXPECT_EQ(result.refusals, kHeaderImageTooLarge);
    // A size of 100 passes the size check, so the reads themselves meet the null pointer. The CRC
    // is neither computed nor compared.
    const tPackageHeaderCheck nullData = checkPackageHeader(nullptr, 100);
    EXPECT_EQ(nullData.refusals, kHeaderValueUnreadable);
    EXPECT_EQ(nullData.status.code, qverr::qvplaterr_invalidParameter);
}

} // namespace
