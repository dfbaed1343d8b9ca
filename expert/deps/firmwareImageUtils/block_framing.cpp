/*
 * Finds where a block's payload lies by chaining three text searches, each starting at the offset
 * the one before it returned, so the keys must appear in that order. cBlockFramer::frame computes
 * the two offsets but does not compare them with the package size; the free functions add that
 * check and the one for null data. The overloads taking raw data build a framer for a single call
 * and search from offset 0.
 */
#include "block_framing.h"

#include "decimal_scan.h"
#include "image_status_codes.h"

#include "status/platform_codes.h"

#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

constexpr const char* kBlockKey = "HardwareTarget::";
// A view, since frame needs the key's length to step over it; data() still ends in NUL because the
// view spans a whole literal.
constexpr std::string_view kByteCountKey = "ByteCount::";
constexpr const char* kEmptyLine = "\r\n\r\n";
constexpr uint32_t kEmptyLineLength = 4;

// The payload must end before the package's last byte.
bool endsInside(const cBlockFramer::tFrame& frame, uint32_t size) noexcept
{
    return frame.payloadEnd < size;
}

} // namespace

cBlockFramer::cBlockFramer(const uint8_t* data, uint32_t size) noexcept
    : m_data(data), m_size(size), m_blockKey(data, size, kBlockKey),
      m_byteCountKey(data, size, kByteCountKey.data()), m_emptyLine(data, size, kEmptyLine)
{
}

cBlockFramer::tFrame cBlockFramer::frame(uint32_t from, tPlatStatus& status) noexcept
{
    tFrame frame;
    const uint32_t block = m_blockKey.find(from, status);
    const uint32_t byteCount = m_byteCountKey.find(block, status);
    uint32_t payloadLength = 0;
    if (!status.isError()) {
        // Read as "%u\r\n\r\n" would read it, but only within the package: one number after
        // optional white space.
        const uint8_t* number = m_data + byteCount + kByteCountKey.size();
        const tDecimalScan scan = scanUnsignedLong(number, m_data + m_size);
        if (!scan.converted) QVPLAT_SET(status, kImageErrBadByteCount);
        payloadLength = scan.value;
    }
    // Searching from the ByteCount key, not from the block's start, passes over any empty line
    // that stands before it.
    const uint32_t emptyLine = m_emptyLine.find(byteCount, status);
    if (status.isError()) return frame;
    frame.payload = emptyLine + kEmptyLineLength;
    // With the payload at 43 and a count of 4294967290 the sum is 4294967333; in 32 bits it would
    // wrap to 37 and pass for an offset inside a 47-byte package.
    frame.payloadEnd = uint64_t(frame.payload) + payloadLength;
    return frame;
}

void getImageDataOffset(cBlockFramer& framer, uint32_t from, uint32_t& offset,
                        tPlatStatus& status) noexcept
{
    if (status.isError()) return;
    if (framer.data() == nullptr) {
        QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
        return;
    }
    const cBlockFramer::tFrame frame = framer.frame(from, status);
    if (status.isError()) return;
    if (!endsInside(frame, framer.size())) {
        QVPLAT_SET(status, kImageErrMalformed);
        return;
    }
    offset = frame.payload;
}

uint32_t getNextBlockOffset(cBlockFramer& framer, uint32_t from, tPlatStatus& status) noexcept
{
    if (status.isError()) return framer.size();
    if (framer.data() == nullptr) {
        QVPLAT_SET(status, qverr::qvplaterr_invalidParameter);
        return framer.size();
    }
    const cBlockFramer::tFrame frame = framer.frame(from, status);
    if (status.isError()) return framer.size();
    if (!endsInside(frame, framer.size())) {
        QVPLAT_SET(status, kImageErrMalformed);
        return framer.size();
    }
    // The cast loses nothing, as endsInside has shown payloadEnd to be below the 32-bit size. A
    // successful result therefore never equals size, the value returned on failure.
    return uint32_t(frame.payloadEnd);
}

void getImageDataOffset(const uint8_t* data, uint32_t size, uint32_t& offset,
                        tPlatStatus& status) noexcept
{
    cBlockFramer framer(data, size);
    getImageDataOffset(framer, 0, offset, status);
}

uint32_t getNextBlockOffset(const uint8_t* data, uint32_t size, tPlatStatus& status) noexcept
{
    cBlockFramer framer(data, size);
    return getNextBlockOffset(framer, 0, status);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
