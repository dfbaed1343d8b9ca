#include "package_check.h"

#include "testing/package_test_support.h"

#include "failing_allocator.h"
#include "status/platform_codes.h"
#include "tools/kylpkg/package_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace firmware_test;

std::vector<uint8_t> randomBytes(std::size_t count, std::mt19937& random)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

// A written package of images of the given sizes.
std::vector<uint8_t> writtenPackage(const std::vector<std::size_t>& imageSizes, uint32_t seed)
{
    std::mt19937 random(seed);
    kylpkg::tPackage package;
    package.version = "26.3.0f238";
    for (std::size_t size : imageSizes) {
        kylpkg::tPackageImage image;
        image.target = uint32_t(package.images.size());
        image.version = "1.2.3f45";
        image.bytes = randomBytes(size, random);
        package.images.push_back(std::move(image));
    }
    return exactBytes(kylpkg::writePackage(package));
}

TEST(PackageCheck, AcceptsWrittenPackagesAsTheTwoPassesDo)
{
    // Images that fit in one piece of text, that span several, and that end just past one.
    const std::vector<std::vector<std::size_t>> packages = {
        {1}, {3, 2, 57}, {12288}, {12289, 40000}, {100000, 1, 70000}};
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const std::vector<uint8_t> bytes = writtenPackage(packages[i], uint32_t(i));
        EXPECT_TRUE(onePassAgrees(bytes)) << "package " << i;
        VisitRecorder ignore;
        const tPackageCheck check = checkPackage(bytes.data(), bytes.size(), ignore);
        EXPECT_EQ(check.walk.loaded, packages[i].size()) << "package " << i;
        EXPECT_TRUE(check.updateSucceeds()) << "package " << i;
        EXPECT_EQ(check.header.refusals, 0u) << "package " << i;
    }
}

// Every byte of a small package changed in turn, and the package cut at every length: a wrong
// FileCRC, a block that no longer frames or decodes, a header value gone. The one pass finds the
// same as the two passes for each.
TEST(PackageCheck, EveryDamageIsFoundAsTheTwoPassesFindIt)
{
    const std::vector<uint8_t> package = writtenPackage({40, 700}, 7);
    for (std::size_t at = 0; at < package.size(); ++at) {
        for (uint8_t damage : {uint8_t(0x01), uint8_t(0x40)}) {
            std::vector<uint8_t> damaged = package;
            damaged[at] ^= damage;
            ASSERT_TRUE(onePassAgrees(damaged)) << "byte " << at << " changed by " << int(damage);
        }
        const std::vector<uint8_t> cut(package.begin(), package.begin() + long(at));
        ASSERT_TRUE(onePassAgrees(cut)) << "cut at " << at;
    }
}

TEST(PackageCheck, RefusesUnreadPackagesBeyond32Bits)
{
    const std::vector<uint8_t> none;
    EXPECT_TRUE(onePassAgrees(none, uint64_t(1) << 32));
    VisitRecorder ignore;
    const tPackageCheck check = checkPackage(none.data(), uint64_t(1) << 32, ignore);
    EXPECT_EQ(check.header.refusals, uint32_t(kHeaderImageTooLarge));
    EXPECT_EQ(check.walk.end, eWalkEnd::imageTooLarge);
    EXPECT_TRUE(ignore.visited.empty());
}

// Without memory for the decode buffer the walk ends as out of memory, and the FileCRC is still
// carried over the whole package: the header's verdict stands.
TEST(PackageCheck, ADecodeBufferThatCannotBeHad)
{
    std::vector<uint8_t> package = writtenPackage({3000, 5000}, 8);
    package[package.size() / 2] ^= 1; // inside the second block's text
    const tPackageHeaderCheck expected = checkPackageHeader(package.data(), package.size());
    ASSERT_EQ(expected.refusals, uint32_t(kHeaderCrcMismatch));
    VisitRecorder ignore;
    tPackageCheck check;
    const long runs = qvtest::forEachAllocationFailure(
        [&] { check = checkPackage(package.data(), package.size(), ignore); },
        [&](bool refused) {
            EXPECT_EQ(check.walk.end == eWalkEnd::outOfMemory, refused);
            EXPECT_EQ(check.header.refusals, expected.refusals);
            EXPECT_EQ(check.header.computedCrc, expected.computedCrc);
        });
    EXPECT_GT(runs, 1);
}

} // namespace
