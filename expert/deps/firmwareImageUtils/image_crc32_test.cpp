/*
 * Checks the CRC paths against fixed vectors, a bit-serial loop and each other. The byte table is
 * tied to the bit-serial loop first and then serves as the reference for the other paths at many
 * lengths and offsets. Paths the processor lacks are skipped, because their instructions could not
 * run. The random data comes from fixed seeds, so a failure repeats.
 */
#include "image_crc32.h"

#include "crc32_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace {

using namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0;
using crc32::eCrcPath;

const eCrcPath kPaths[] = {eCrcPath::byteTable, eCrcPath::slicedTable, eCrcPath::carrylessMul128,
                           eCrcPath::carrylessMul256};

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
    }
    return "?";
}

// Takes and returns the raw register without the final complement, so that the test on pieces can
// carry it from call to call.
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
        // The public function runs only the path selected for this processor, so the loop below
        // names each path in turn.
        EXPECT_EQ(imageCrc32(bytes, v.text.size()), v.crc) << v.text;
        for (eCrcPath path : kPaths) {
            if (!crc32::isAvailable(path)) continue;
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

// Every path against the byte table, at lengths around each path's step sizes and at random
// ones, from every alignment.
TEST(ImageCrc32, EveryPathAgreesWithTheByteTable)
{
    // The largest offset, 63, plus the longest length, 8900, ends at 8963, inside the 9000 bytes.
    // Raising either bound needs a larger buffer.
    const std::vector<uint8_t> bytes = randomBytes(9000, 2);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 300; ++length)
        lengths.push_back(length);
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i)
        lengths.push_back(random() % 8900);
    // The remainder above is at most 8899, so the longest length is added by hand.
    lengths.push_back(8900);
    for (eCrcPath path : kPaths) {
        if (!crc32::isAvailable(path)) {
            std::printf("%s: not available on this processor\n", nameOf(path));
            continue;
        }
        // Steps of 7 from 0 to 63 reach all eight offsets modulo 8.
        for (std::size_t offset = 0; offset < 64; offset += 7)
            for (std::size_t length : lengths) {
                const uint8_t* start = bytes.data() + offset;
                ASSERT_EQ(crc32::imageCrc32With(path, start, length),
                          crc32::imageCrc32With(eCrcPath::byteTable, start, length))
                    << nameOf(path) << ", offset " << offset << ", length " << length;
            }
    }
}

// The register carries from one piece to the next on every path: pieces give the whole's CRC.
TEST(ImageCrc32, PiecesGiveTheCrcOfTheWhole)
{
    const std::vector<uint8_t> bytes = randomBytes(4096, 4);
    const uint32_t whole = crc32::imageCrc32With(eCrcPath::byteTable, bytes.data(), bytes.size());
    std::mt19937 random(5);
    for (eCrcPath path : kPaths) {
        if (!crc32::isAvailable(path)) continue;
        for (int round = 0; round < 50; ++round) {
            // The register starts at the initial value once per round and is complemented only
            // after the last piece; complementing between pieces would change the result.
            uint32_t crc = 0xFFFFFFFF;
            std::size_t at = 0;
            while (at < bytes.size()) {
                // A piece has 0 to 699 bytes, cut to what is left. An empty piece must leave the
                // register as it was, and the loop simply draws again.
                const std::size_t piece = std::min<std::size_t>(random() % 700, bytes.size() - at);
                crc = update(path, crc, bytes.data() + at, piece);
                at += piece;
            }
            ASSERT_EQ(~crc, whole) << nameOf(path);
        }
    }
}

} // namespace
