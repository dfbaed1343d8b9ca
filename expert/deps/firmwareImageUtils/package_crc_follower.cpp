/*
 * Keeps a running CRC over one byte range. m_register covers the bytes before m_done, which only
 * moves forward, so no byte is counted twice.
 */
#include "package_crc_follower.h"

#include "image_crc32.h"

#include <algorithm>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

cPackageCrcFollower::cPackageCrcFollower(const uint8_t* data, uint64_t begin, uint64_t end) noexcept
    : m_data(data), m_done(begin), m_end(data != nullptr && begin < end ? end : begin),
      m_register(kImageCrc32Initial)
{
}

void cPackageCrcFollower::advanceTo(uint64_t offset) noexcept
{
    const uint64_t until = std::min(offset, m_end);
    if (until <= m_done) return;
    m_register = imageCrc32Update(m_register, m_data + m_done, std::size_t(until - m_done));
    m_done = until;
}

uint32_t* cPackageCrcFollower::handOver(uint64_t begin, uint64_t end) noexcept
{
    advanceTo(begin);
    // With m_done at 150 and m_end at 200, a request for [120, 180) fails here: bytes 150 to 179
    // are added and null returned.
    if (begin != m_done || end > m_end || begin >= end) {
        advanceTo(end);
        return nullptr;
    }
    // Marked done before the caller has carried the register over these bytes.
    m_done = end;
    return &m_register;
}

uint32_t cPackageCrcFollower::finish() noexcept
{
    advanceTo(m_end);
    // No bytes leave the register as it started, whose complement is 0.
    return ~m_register;
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
