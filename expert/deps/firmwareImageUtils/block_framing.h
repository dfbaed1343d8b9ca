// Where an image block's payload begins and ends. A block is found from the start of its search
// area: its "HardwareTarget::" line, the "ByteCount::" line after it whose number N is the
// payload's length, and the empty line after that, right behind which the N payload bytes begin.
// At least one byte must follow the payload.
#pragma once

#include "find_key.h"

#include "status/plat_status.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

using qverr::tPlatStatus;

// The searches that frame the blocks of one package, kept between blocks: a walk whose search
// areas move forward reads each byte of the package for them a bounded number of times.
class cBlockFramer {
public:
    // The package's bytes must outlive the framer.
    cBlockFramer(const uint8_t* data, uint32_t size) noexcept;

    struct tFrame {
        uint32_t payload = 0;    // offset of the payload's first byte
        uint64_t payloadEnd = 0; // payload + N, in 64 bits: a large N cannot wrap around
    };

    // The frame of the block whose search area begins at from. Failures: a missing key or empty
    // line (kImageErrMalformed), a "ByteCount::" value that does not scan as a number
    // (kImageErrBadByteCount). Does nothing when status holds an error.
    tFrame frame(uint32_t from, tPlatStatus& status) noexcept;

    const uint8_t* data() const noexcept { return m_data; }
    uint32_t size() const noexcept { return m_size; }

private:
    const uint8_t* m_data;
    uint32_t m_size;
    cKeySearch m_blockKey;
    cKeySearch m_byteCountKey;
    cKeySearch m_emptyLine;
};

// The payload's offset, counted from data, into offset (left as it was on failure). Failures:
// null data (qvplaterr_invalidParameter), those of cBlockFramer::frame, a payload that does not
// end before the last byte (kImageErrMalformed). Does nothing when status holds an error.
void getImageDataOffset(const uint8_t* data, uint32_t size, uint32_t& offset,
                        tPlatStatus& status) noexcept;

// The offset just after the payload, counted from data, or size on any failure (those of
// getImageDataOffset).
uint32_t getNextBlockOffset(const uint8_t* data, uint32_t size, tPlatStatus& status) noexcept;

// The same for the block whose search area begins at from, with offsets counted from the
// package's start, through the framer's kept searches.
void getImageDataOffset(cBlockFramer& framer, uint32_t from, uint32_t& offset,
                        tPlatStatus& status) noexcept;
uint32_t getNextBlockOffset(cBlockFramer& framer, uint32_t from, tPlatStatus& status) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
