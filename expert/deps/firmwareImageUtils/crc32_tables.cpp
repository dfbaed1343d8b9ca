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
        // Only the first four lookups wait for the register; the other twelve depend on the
        // data alone and run beside them.
        const uint32_t head = t[15][b[0] ^ (crc >> 24)] ^ t[14][b[1] ^ ((crc >> 16) & 0xFF)] ^
                              t[13][b[2] ^ ((crc >> 8) & 0xFF)] ^ t[12][b[3] ^ (crc & 0xFF)];
        const uint32_t middle = t[11][b[4]] ^ t[10][b[5]] ^ t[9][b[6]] ^ t[8][b[7]];
        const uint32_t tail = t[7][b[8]] ^ t[6][b[9]] ^ t[5][b[10]] ^ t[4][b[11]] ^ t[3][b[12]] ^
                              t[2][b[13]] ^ t[1][b[14]] ^ t[0][b[15]];
        crc = head ^ middle ^ tail;
        bytes += 16;
        length -= 16;
    }
    return updateByteTable(crc, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
