#include "image_block_reader.h"

#include "base64_decode.h"
#include "block_text_check.h"
#include "decimal_scan.h"
#include "image_crc32.h"
#include "image_status_codes.h"
#include "version_text.h"

#include "status/platform_codes.h"

#include <algorithm>
#include <string_view>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

constexpr std::string_view kUpdateType = "\"FWUpdate\"";
constexpr uint32_t kEmptyLineLength = 4;

const uint8_t* beginOf(std::string_view text) noexcept
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

uint32_t unsignedValue(std::string_view text) noexcept
{
    return scanUnsignedLong(beginOf(text), beginOf(text) + text.size()).value;
}

int32_t integerValue(std::string_view text) noexcept
{
    return scanInteger(beginOf(text), beginOf(text) + text.size());
}

// A version text when it holds a full stop, else a plain number.
uint32_t versionValue(std::string_view text) noexcept
{
    if (text.find('.') != std::string_view::npos) return parseVersion(text);
    return uint32_t(integerValue(text));
}

// The most bytes that length characters can give from a fresh state.
uint32_t decodedLengthBound(uint32_t length) noexcept
{
    return length / 4 * 3 + length % 4 * 3 / 4;
}

} // namespace

cImageBlockReader::cImageBlockReader(const uint8_t* data, uint32_t size,
                                     cPackageCrcFollower* fileCrc) noexcept
    : m_data(data), m_fileCrc(fileCrc), m_framer(data, size),
      m_byteCountLine(data, size, "\nByteCount::"), m_versionLine(data, size, "\nVersion::"),
      m_headerVersionLine(data, size, "\nHeaderVersion::"),
      m_targetLine(data, size, "\nImageTarget::"), m_updateTypeLine(data, size, "\nUpdateType::"),
      m_statedLengthLine(data, size, "\nByteCount::"), m_statedCrcLine(data, size, "\nCRC::"),
      m_subHeaderEnd(data, size, "\r\n\r\n")
{
}

bool cImageBlockReader::next(tImageBlock& block)
{
    if (m_ended || m_status.isError()) {
        m_ended = true;
        return false;
    }
    const uint32_t start = m_next;
    readValues();
    uint32_t payload = 0;
    getImageDataOffset(m_framer, start, payload, m_status);
    if (m_statedLengthLine.find(payload, m_status) && m_statedLengthLine.isNew())
        m_values.statedLength = unsignedValue(m_statedLengthLine.value());
    if (m_statedCrcLine.find(payload, m_status) && m_statedCrcLine.isNew())
        m_values.statedCrc = unsignedValue(m_statedCrcLine.value());
    const uint32_t subHeaderEnd = m_subHeaderEnd.find(payload, m_status);
    const uint32_t end = getNextBlockOffset(m_framer, start, m_status);
    if (m_status.isError()) {
        // The first block that does not frame ends the walk.
        m_ended = true;
        return false;
    }
    block = m_values;
    block.index = m_index++;
    block.searchStart = start;
    block.payload = payload;
    block.text = subHeaderEnd + kEmptyLineLength;
    block.end = end;
    m_next = end;
    judge(block);
    if (block.verdict == eBlockVerdict::loaded) {
        ++m_loaded;
    } else {
        m_ended = true;
    }
    return true;
}

void cImageBlockReader::readValues()
{
    const uint32_t start = m_next;
    // Each line is read again only when its key's first occurrence moved: a value far ahead,
    // shared by many blocks, is read once.
    if (m_byteCountLine.find(start, m_status) && m_byteCountLine.isNew())
        m_values.byteCount = unsignedValue(m_byteCountLine.value());
    if (m_versionLine.find(start, m_status) && m_versionLine.isNew()) {
        m_values.versionText = m_versionLine.value();
        m_values.version = versionValue(m_values.versionText);
    }
    if (m_headerVersionLine.find(start, m_status) && m_headerVersionLine.isNew())
        m_values.headerVersion = integerValue(m_headerVersionLine.value());
    if (m_targetLine.find(start, m_status) && m_targetLine.isNew())
        m_values.target = uint32_t(integerValue(m_targetLine.value()));
    if (m_updateTypeLine.find(start, m_status) && m_updateTypeLine.isNew())
        m_values.updateType = m_updateTypeLine.value();
}

void cImageBlockReader::judge(tImageBlock& block)
{
    if (block.headerVersion != 1) {
        block.verdict = eBlockVerdict::wrongHeaderVersion;
        return;
    }
    if (block.updateType != kUpdateType) {
        block.verdict = eBlockVerdict::wrongUpdateType;
        return;
    }
    // A payload without its own empty line (or an empty payload) has the search find one of a
    // later block: the text would start after the payload's end and must not be decoded.
    if (block.text > block.end) {
        QVPLAT_SET(m_status, kImageErrMalformed);
        block.verdict = eBlockVerdict::textOutsidePayload;
        return;
    }
    if (block.text == block.end) {
        QVPLAT_SET(m_status, qverr::qvplaterr_invalidParameter);
        block.verdict = eBlockVerdict::emptyText;
        return;
    }
    const uint32_t textLength = block.end - block.text;
    // The room is the block's N, the decoder's limit; the buffer need not be larger than the
    // text can fill, so a large N costs no memory.
    const uint32_t room = std::min(block.byteCount, decodedLengthBound(textLength));
    uint8_t* buffer = decodeBuffer(room);
    // Decoded with its CRC taken in the same pass (block_text_check.h), and the package's CRC
    // too when it is followed.
    tBase64State state;
    uint32_t crc = kImageCrc32Initial;
    uint32_t* const textCrc =
        m_fileCrc != nullptr ? m_fileCrc->handOver(block.text, block.end) : nullptr;
    const int64_t decoded =
        decodeAndCheck(m_data + block.text, textLength, buffer, room, state, crc, textCrc);
    if (decoded < 0) {
        block.verdict = eBlockVerdict::decodedTooLong;
        return;
    }
    const uint32_t length = uint32_t(decoded);
    block.decoded = true;
    block.bytes = buffer;
    block.length = length;
    block.computedCrc = ~crc;
    if (block.length != block.statedLength) {
        block.verdict = eBlockVerdict::lengthMismatch;
    } else if (block.computedCrc != block.statedCrc) {
        block.verdict = eBlockVerdict::crcMismatch;
    } else {
        block.verdict = eBlockVerdict::loaded;
    }
}

uint8_t* cImageBlockReader::decodeBuffer(uint32_t room)
{
    if (room > m_bufferSize) {
        // Let the old buffer go first, so that no more than the largest block's is ever held.
        m_buffer.reset();
        m_bufferSize = 0;
        m_buffer = boost::shared_array<uint8_t>(new uint8_t[room]());
        m_bufferSize = room;
    }
    return m_buffer.get();
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
