// Compiled for AVX-512F, AVX-512BW, AVX-512 VBMI and VBMI2, PCLMULQDQ and VPCLMULQDQ
// (CMakeLists.txt); nothing here runs unless the processor has them. Everything defined here is
// an entry point or has internal linkage, and the headers bring only declarations, compile-time
// tables and functions of internal linkage, so no function built for these instructions can stand
// in at link time for one that portable code calls.
//
// Each step's 64 characters, once loaded, are both staged for decoding and folded into the text's
// CRC: the permutes of the one and the carry-less multiplies of the other overlap. Each piece's
// bytes are folded into the bytes' CRC right after they are decoded, while they are still in the
// first-level cache and the next piece of text is fetched from memory.
#include "base64_staging_avx512.h"
#include "block_text_check.h"
#include "crc32_paths.h"
#include "crc32_wide_folder.h"

#include <algorithm>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::text_check {

namespace {

using base64::cStagedValues;
using base64::kPiece;
using base64::kStep;
using base64::kStepBytes;
using base64::kStepsOfFour;
using crc32::cWideFolder;
using crc32::updateCarrylessMul512;

constexpr std::size_t kCacheLine = 64;
constexpr std::size_t kPrefetchAhead = kPiece;

void prefetch(const uint8_t* bytes, std::size_t length) noexcept
{
    for (std::size_t at = 0; at < length; at += kCacheLine)
        _mm_prefetch(reinterpret_cast<const char*>(bytes + at), _MM_HINT_T0);
}

// The CRC of the bytes written at out, carried along as they are written: whenever a step's
// worth more is there, it is folded, so that the register is reduced once, at the end, and not
// after every piece.
class cWrittenBytesCrc {
public:
    // The bytes already written at out, fewer than a step's, are carried into the register at
    // once: later bytes may come in registers, and a step of them must begin where the folded
    // bytes end.
    cWrittenBytesCrc(const uint8_t* out, std::size_t written, uint32_t crc) noexcept
        : m_out(out), m_register(updateCarrylessMul512(crc, out, written)), m_folded(written)
    {
    }

    void foldUpTo(std::size_t written) noexcept
    {
        constexpr std::size_t kStep = cWideFolder::kStep;
        for (; written - m_folded >= kStep; m_folded += kStep) {
            if (!m_started) {
                m_folder.start(m_out + m_folded, m_register);
                m_started = true;
                continue;
            }
            for (int i = 0; i < 4; ++i)
                m_folder.fold(i, m_folder.lanesOf(m_out + m_folded + 64 * std::size_t(i)));
        }
    }

    // Twelve registers just written at the folded end, as lanes (each 16 bytes in reverse
    // order): three steps, folded without reading them back.
    void foldWritten(const __m512i* registers) noexcept
    {
        for (std::size_t i = 0; i < base64::kGroupRegisters; ++i) {
            __m512i lanes = registers[i];
            if (!m_started) {
                lanes = cWideFolder::entering(lanes, m_register);
                m_started = true;
            }
            m_folder.fold(int(i % 4), lanes);
        }
        m_folded += base64::kGroupBytes;
    }

    uint32_t finish(std::size_t written) noexcept
    {
        if (m_started) {
            const std::size_t tail = std::min(written - m_folded, cWideFolder::kStep - 1);
            m_register = m_folder.finish(m_out + m_folded, tail);
            m_folded += tail;
        }
        return updateCarrylessMul512(m_register, m_out + m_folded, written - m_folded);
    }

private:
    const uint8_t* m_out;
    uint32_t m_register;
    cWideFolder m_folder;
    std::size_t m_folded;
    bool m_started = false;
};

} // namespace

int64_t checkAvx512(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                    tBase64State& state, uint32_t& bytesCrc, uint32_t* textCrc) noexcept
{
    if (text == nullptr) length = 0;
    if (out == nullptr) capacity = 0;
    std::size_t in = 0;
    const int64_t aligned = base64::decodeToGroupStart(text, length, in, out, capacity, state);
    if (aligned < 0) {
        if (textCrc != nullptr) *textCrc = updateCarrylessMul512(*textCrc, text, length);
        return kBase64CapacityExceeded;
    }
    std::size_t written = std::size_t(aligned);
    cWrittenBytesCrc writtenCrc(out, written, bytesCrc);
    uint32_t textRegister = textCrc != nullptr ? updateCarrylessMul512(*textCrc, text, in) : 0;
    cWideFolder folder;
    bool folding = false;
    const auto fold = [&folder](int place, __m512i chars) noexcept {
        folder.fold(place, folder.lanesOf(chars));
    };
    cStagedValues staged(text + in);
    // Each group writes 768 bytes, and only while the room holds them.
    while (length - in >= kStepsOfFour && capacity - written >= base64::kGroupBytes &&
           staged.count() < base64::kGroupValues) {
        const std::size_t piece = std::min(kPiece, (length - in) / kStepsOfFour * kStepsOfFour);
        if (textCrc == nullptr) {
            staged.stage(text + in, piece);
        } else if (folding) {
            staged.stage(text + in, piece, fold);
        } else {
            // The first four steps start the folding, the register before them entering it.
            folder.start(text + in, textRegister);
            staged.stage(text + in, kStepsOfFour);
            staged.stage(text + in + kStepsOfFour, piece - kStepsOfFour, fold);
            folding = true;
        }
        in += piece;
        // The piece after the next one: memory answers late.
        if (length - in > kPrefetchAhead)
            prefetch(text + in + kPrefetchAhead, std::min(kPiece, length - in - kPrefetchAhead));
        written +=
            staged.decodeGroups(out + written, capacity - written,
                                [&](const __m512i* bytes) { writtenCrc.foldWritten(bytes); });
    }
    // Fewer values than a group's, or room for fewer bytes: batch by batch.
    written += staged.decodeBatches(out + written, capacity - written);
    writtenCrc.foldUpTo(written);
    if (textCrc != nullptr) {
        // The text not folded in steps, decoded or not, is folded all the same.
        const std::size_t left = length - in;
        std::size_t unfolded = left;
        if (folding) {
            const std::size_t tail = std::min(left, cWideFolder::kStep - 1);
            textRegister = folder.finish(text + in, tail);
            unfolded -= tail;
        }
        *textCrc = updateCarrylessMul512(textRegister, text + length - unfolded, unfolded);
    }
    const int64_t rest = base64::decodeStagedAndRest(staged, text + in, length - in, out + written,
                                                     capacity - written, state);
    if (rest < 0) return kBase64CapacityExceeded;
    written += std::size_t(rest);
    bytesCrc = writtenCrc.finish(written);
    return int64_t(written);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::text_check
