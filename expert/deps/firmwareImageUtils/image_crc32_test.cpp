#include "image_crc32.h"

#include "crc32_paths.h"
#include "testing/available_paths.h"

#include "qvplat/quarks/guarded_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using crc32::eCrcPath;
namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;
using firmware_test::availablePaths;

const eCrcPath kPaths[] = {eCrcPath::byteTable,       eCrcPath::slicedTable,
                           eCrcPath::carrylessMul128, eCrcPath::carrylessMul256,
                           eCrcPath::carrylessMul512, eCrcPath::carrylessMul512WithCrcInstruction};

const char* nameOf(eCrcPath path)
{
    switch (path) {
    case eCrcPath::byteTable:
        return "byte table";
    case eCrcPath::slicedTable:
        return "sliced table";
    case eCrcPath::carrylessMul128:
        return "carry-less multiply, 128 bits";
    case eCrcPath::carrylessMul256:
        return "carry-less multiply, 256 bits";
    case eCrcPath::carrylessMul512:
        return "carry-less multiply, 512 bits";
    case eCrcPath::carrylessMul512WithCrcInstruction:
        return "carry-less multiply, 512 bits, with the CRC32 instruction";
    }
    return "?";
}

uint32_t update(eCrcPath path, uint32_t crc, const uint8_t* bytes, std::size_t length)
{
    switch (path) {
    case eCrcPath::byteTable:
        return crc32::updateByteTable(crc, bytes, length);
    case eCrcPath::slicedTable:
        return crc32::updateSlicedTable(crc, bytes, length);
    case eCrcPath::carrylessMul128:
        return crc32::updateCarrylessMul128(crc, bytes, length);
    case eCrcPath::carrylessMul256:
        return crc32::updateCarrylessMul256(crc, bytes, length);
    case eCrcPath::carrylessMul512:
        return crc32::updateCarrylessMul512(crc, bytes, length);
    case eCrcPath::carrylessMul512WithCrcInstruction:
        return crc32::updateCarrylessMul512WithCrcInstruction(crc, bytes, length);
    }
    return 0;
}

// The bit-serial definition: each message bit shifted into the register, the polynomial XORed
// in when the bit that leaves is set.
uint32_t bitSerialCrc(const uint8_t* bytes, std::size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < length; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            // XORing the message bit with the register's top bit avoids appending 32 zero bits to
            // the message. From 0xFFFFFFFF, a first bit of 1 gives top = 0 and the register
            // 0xFFFFFFFE; a first bit of 0 gives top = 1 and 0xFFFFFFFE ^ 0x1EDC6F41 = 0xE12390BF.
            const bool top = ((crc >> 31) ^ (bytes[i] >> bit)) & 1;
            crc = top ? (crc << 1) ^ 0x1EDC6F41 : crc << 1;
        }
    return ~crc;
}

std::vector<uint8_t> randomBytes(std::size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

struct Vector {
    std::string_view text;
    uint32_t crc;
};

const Vector kVectors[] = {{"", 0}, {"abc", 0x2C2E6092}, {"123456789", 0x05440F15}};

TEST(ImageCrc32, KnownVectorsOnEveryPath)
{
    for (const Vector& v : kVectors) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(v.text.data());
        EXPECT_EQ(imageCrc32(bytes, v.text.size()), v.crc) << v.text;
        for (eCrcPath path : availablePaths(kPaths, crc32::isAvailable, nameOf)) {
            EXPECT_EQ(crc32::imageCrc32With(path, bytes, v.text.size()), v.crc)
                << nameOf(path) << ", " << v.text;
        }
    }
}

TEST(ImageCrc32, ByteTableIsTheBitSerialDefinition)
{
    const std::vector<uint8_t> bytes = randomBytes(1000, 1);
    for (std::size_t length : {std::size_t(1), std::size_t(4), std::size_t(17), bytes.size()})
        EXPECT_EQ(crc32::imageCrc32With(eCrcPath::byteTable, bytes.data(), length),
                  bitSerialCrc(bytes.data(), length))
            << length;
}

// Every path against the byte table, at every length up to a few of the widest path's steps and
// at random ones up to 70,000 bytes, from every alignment.
TEST(ImageCrc32, EveryPathAgreesWithTheByteTable)
{
    const std::vector<uint8_t> bytes = randomBytes(70000 + 64, 2);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 1100; ++length)
        lengths.push_back(length);
    std::mt19937 random(3);
    for (int i = 0; i < 12; ++i)
        lengths.push_back(random() % 70001);
    lengths.push_back(70000);
    const std::vector<eCrcPath> paths = availablePaths(kPaths, crc32::isAvailable, nameOf);
    for (std::size_t offset = 0; offset < 64; ++offset)
        for (std::size_t length : lengths) {
            const uint8_t* start = bytes.data() + offset;
            const uint32_t expected = crc32::imageCrc32With(eCrcPath::byteTable, start, length);
            for (eCrcPath path : paths)
                ASSERT_EQ(crc32::imageCrc32With(path, start, length), expected)
                    << nameOf(path) << ", offset " << offset << ", length " << length;
        }
}

// Where a path cuts a long message into parts of its own, the parts' ends move with the length:
// every path at and beside each multiple of 64 bytes from 15,000 to 24,000.
TEST(ImageCrc32, EveryPathAgreesAroundTheStepsOfLongMessages)
{
    const std::vector<uint8_t> bytes = randomBytes(24001 + 1, 6);
    const std::vector<eCrcPath> paths = availablePaths(kPaths, crc32::isAvailable, nameOf);
    for (std::size_t offset = 0; offset < 2; ++offset)
        for (std::size_t multiple = 15000 / 64 * 64; multiple <= 24000; multiple += 64)
            for (std::size_t length = multiple - 1; length <= multiple + 1; ++length) {
                const uint8_t* start = bytes.data() + offset;
                const uint32_t expected =
                    crc32::imageCrc32With(eCrcPath::slicedTable, start, length);
                for (eCrcPath path : paths)
                    ASSERT_EQ(crc32::imageCrc32With(path, start, length), expected)
                        << nameOf(path) << ", offset " << offset << ", length " << length;
            }
}

// The register carries from one piece to the next on every path: pieces of every size up to a
// few of the widest path's steps, and of random sizes, give the whole's CRC.
TEST(ImageCrc32, PiecesGiveTheCrcOfTheWhole)
{
    const std::vector<uint8_t> bytes = randomBytes(20000, 4);
    const uint32_t whole = crc32::imageCrc32With(eCrcPath::byteTable, bytes.data(), bytes.size());
    std::mt19937 random(5);
    const auto inPieces = [&](eCrcPath path, auto pieceSize) {
        uint32_t crc = kImageCrc32Initial;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t piece = std::min<std::size_t>(pieceSize(), bytes.size() - at);
            crc = update(path, crc, bytes.data() + at, piece);
            at += piece;
        }
        return ~crc;
    };
    for (eCrcPath path : availablePaths(kPaths, crc32::isAvailable, nameOf)) {
        for (std::size_t size = 1; size <= 700; ++size)
            ASSERT_EQ(inPieces(path, [size] { return size; }), whole)
                << nameOf(path) << ", pieces of " << size;
        for (int round = 0; round < 50; ++round)
            ASSERT_EQ(inPieces(path, [&] { return random() % 2100; }), whole) << nameOf(path);
    }
}

// The same for pieces long enough for every path's widest way, each from the register of the
// pieces before it.
TEST(ImageCrc32, LongPiecesGiveTheCrcOfTheWhole)
{
    const std::vector<uint8_t> bytes = randomBytes(300000, 7);
    const uint32_t whole = crc32::imageCrc32With(eCrcPath::slicedTable, bytes.data(), bytes.size());
    std::mt19937 random(8);
    for (eCrcPath path : availablePaths(kPaths, crc32::isAvailable, nameOf))
        for (int round = 0; round < 8; ++round) {
            uint32_t crc = kImageCrc32Initial;
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t piece =
                    std::min<std::size_t>(random() % 60000, bytes.size() - at);
                crc = update(path, crc, bytes.data() + at, piece);
                at += piece;
            }
            ASSERT_EQ(~crc, whole) << nameOf(path) << ", round " << round;
        }
}

// A message that ends where accessible memory ends, the page after it barred: no path reads past
// the message (a read there faults), whatever its length and so wherever a path's wide loads
// would reach, and each still gives the definition's CRC.
TEST(ImageCrc32, AMessageThatEndsWhereMemoryEndsIsReadNoFurther)
{
    const quarks::cGuardedPages pages(8192);
    const std::vector<uint8_t> bytes = randomBytes(pages.accessible(), 9);
    std::memcpy(pages.end() - bytes.size(), bytes.data(), bytes.size());
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 1100; ++length)
        lengths.push_back(length);
    lengths.push_back(pages.accessible());
    for (eCrcPath path : availablePaths(kPaths, crc32::isAvailable, nameOf))
        for (std::size_t length : lengths) {
            const uint8_t* start = pages.end() - length;
            ASSERT_EQ(crc32::imageCrc32With(path, start, length),
                      crc32::imageCrc32With(eCrcPath::byteTable, start, length))
                << nameOf(path) << ", length " << length;
        }
}

// The dispatcher runs the widest path the processor has.
TEST(ImageCrc32, TheSelectedPathIsTheWidestAvailable)
{
    eCrcPath widest = eCrcPath::slicedTable;
    for (eCrcPath path : {eCrcPath::carrylessMul128, eCrcPath::carrylessMul256,
                          eCrcPath::carrylessMul512, eCrcPath::carrylessMul512WithCrcInstruction})
        if (crc32::isAvailable(path)) widest = path;
    EXPECT_EQ(crc32::selectedPath(), widest);
}

} // namespace
