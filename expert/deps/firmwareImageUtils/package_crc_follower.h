// The package's FileCRC taken in step with a reader that moves forward through the package: each
// time the reader is about to work on bytes, the CRC is carried up to their end, so that they are
// read from memory once and are still in the first-level cache when the reader takes them.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

class cPackageCrcFollower {
public:
    // The CRC of the bytes [begin, end) of data; nothing when data is null or the range empty.
    // The bytes must outlive the follower.
    cPackageCrcFollower(const uint8_t* data, uint64_t begin, uint64_t end) noexcept;

    // Carries the CRC up to offset (bounded by the range's end). An offset it already passed
    // changes nothing, so readers may ask in any order; the CRC is the same either way.
    void advanceTo(uint64_t offset) noexcept;

    // For a reader that carries the CRC over [begin, end) itself, in the same pass as its own
    // work on those bytes: advances to begin and answers the register, which the caller must
    // carry over exactly those bytes before it asks the follower anything else. When the bytes
    // do not lie wholly in what is left of the range, carries the CRC past end itself and
    // answers null.
    uint32_t* handOver(uint64_t begin, uint64_t end) noexcept;

    // The CRC of the whole range (0 for an empty one), once the rest of it is carried in.
    uint32_t finish() noexcept;

private:
    const uint8_t* m_data;
    uint64_t m_done;
    uint64_t m_end;
    uint32_t m_register;
};

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
