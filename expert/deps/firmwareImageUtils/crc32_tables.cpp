#include "crc32_paths.h"
#include "crc32_polynomial.h"

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

uint32_t updateByteTable(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    const auto& table = kByteTables[0];
    for (std::size_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ table[(crc >> 24) ^ bytes[i]];
    return crc;
}

uint32_t updateSlicedTable(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    const auto& t = kByteTables;
    while (length >= 16) {
        const uint8_t* b = bytes;
        // Twelve lookups depend on the data alone and run ahead; only the last four wait for the
        // register, which enters as the first four bytes would. Pairs keep the chain short.
        const uint32_t data = ((t[11][b[4]] ^ t[10][b[5]]) ^ (t[9][b[6]] ^ t[8][b[7]])) ^
                              ((t[7][b[8]] ^ t[6][b[9]]) ^ (t[5][b[10]] ^ t[4][b[11]])) ^
                              ((t[3][b[12]] ^ t[2][b[13]]) ^ (t[1][b[14]] ^ t[0][b[15]]));
        const uint32_t head = crc ^ (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 |
                                     uint32_t(b[2]) << 8 | uint32_t(b[3]));
        crc = ((t[15][head >> 24] ^ t[14][(head >> 16) & 0xFF]) ^
               (t[13][(head >> 8) & 0xFF] ^ t[12][head & 0xFF])) ^
              data;
        bytes += 16;
        length -= 16;
    }
    // The rest four bytes a step, through four of the tables.
    for (; length >= 4; bytes += 4, length -= 4) {
        const uint32_t head = crc ^ (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                     uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]));
        crc = (t[3][head >> 24] ^ t[2][(head >> 16) & 0xFF]) ^
              (t[1][(head >> 8) & 0xFF] ^ t[0][head & 0xFF]);
    }
    return updateByteTable(crc, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
