/*
 * Decodes Base64 text while carrying a CRC over the decoded bytes and, on request, one over the
 * text. decodeAndCheck hands its arguments to checkWith under the path chosen at first use, which
 * runs either the AVX-512 pass or the portable loop here. The caller's decoder state and CRC
 * registers are updated in place, so consecutive calls continue one text.
 */
#include "block_text_check.h"

#include "base64_paths.h"
#include "crc32_paths.h"
#include "image_crc32.h"

#include <algorithm>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace text_check {

bool isAvailable(eTextCheckPath path) noexcept
{
    switch (path) {
    case eTextCheckPath::oneAfterTheOther:
        return true;
    case eTextCheckPath::avx512:
        // Both halves are required, since checkAvx512 decodes and folds CRCs in the same pass.
        return base64::isAvailable(base64::eBase64Path::avx512) &&
               crc32::isAvailable(crc32::eCrcPath::carrylessMul512);
    }
    return false;
}

eTextCheckPath selectedPath() noexcept
{
    // Worked out once, on the first call; later calls reuse the answer.
    static const eTextCheckPath selected = isAvailable(eTextCheckPath::avx512)
                                               ? eTextCheckPath::avx512
                                               : eTextCheckPath::oneAfterTheOther;
    return selected;
}

namespace {

// Text taken at a time: it and the bytes it gives stay in the first-level cache for their CRCs.
constexpr std::size_t kTextPiece = 16 * 1024;

int64_t checkOneAfterTheOther(const uint8_t* text, std::size_t length, uint8_t* out,
                              std::size_t capacity, tBase64State& state, uint32_t& bytesCrc,
                              uint32_t* textCrc) noexcept
{
    // Null text counts as empty: the loop is skipped, 0 is returned, and state and registers stay
    // untouched.
    if (text == nullptr) length = 0;
    std::size_t written = 0;
    for (std::size_t done = 0; done < length;) {
        // 40000 characters go as 16384, 16384 and 7232.
        const std::size_t piece = std::min(kTextPiece, length - done);
        if (textCrc != nullptr) *textCrc = imageCrc32Update(*textCrc, text + done, piece);
        // state carries a group of four characters split between pieces, which skipped line breaks
        // make possible at any boundary.
        const int64_t decoded =
            decodeBase64(text + done, piece, out + written, capacity - written, state);
        // Advanced before the failure check, because this piece is already in the text's CRC and
        // must not enter twice.
        done += piece;
        if (decoded < 0) {
            // The text's CRC covers all of it all the same.
            if (textCrc != nullptr)
                *textCrc = imageCrc32Update(*textCrc, text + done, length - done);
            return kBase64CapacityExceeded;
        }
        bytesCrc = imageCrc32Update(bytesCrc, out + written, std::size_t(decoded));
        written += std::size_t(decoded);
    }
    return int64_t(written);
}

} // namespace

// The path is not tested against the processor here; ask isAvailable first.
int64_t checkWith(eTextCheckPath path, const uint8_t* text, std::size_t length, uint8_t* out,
                  std::size_t capacity, tBase64State& state, uint32_t& bytesCrc,
                  uint32_t* textCrc) noexcept
{
    switch (path) {
    case eTextCheckPath::oneAfterTheOther:
        break;
    case eTextCheckPath::avx512:
        return checkAvx512(text, length, out, capacity, state, bytesCrc, textCrc);
    }
    return checkOneAfterTheOther(text, length, out, capacity, state, bytesCrc, textCrc);
}

} // namespace text_check

int64_t decodeAndCheck(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                       tBase64State& state, uint32_t& bytesCrc, uint32_t* textCrc) noexcept
{
    return text_check::checkWith(text_check::selectedPath(), text, length, out, capacity, state,
                                 bytesCrc, textCrc);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
