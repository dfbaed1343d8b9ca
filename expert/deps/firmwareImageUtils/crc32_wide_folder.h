// Folding the package CRC 256 bytes a step in four 512-bit registers with VPCLMULQDQ, for the
// files compiled for AVX-512F, AVX-512BW and VPCLMULQDQ (CMakeLists.txt) and for them alone: the
// 512-bit CRC path, and the decoder that folds a text while it decodes it. Everything here has
// internal linkage in each of them, so that no function built for these instructions can stand
// in at link time for one that portable code calls.
#pragma once

#include "crc32_folding.h"
#include "crc32_polynomial.h"

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

namespace {

// The bytes of each 16-byte lane in reverse order.
consteval std::array<uint8_t, 64> makeLaneReversal()
{
    std::array<uint8_t, 64> reversal{};
    for (std::size_t i = 0; i < reversal.size(); ++i)
        reversal[i] = uint8_t(15 - i % 16);
    return reversal;
}

constexpr std::array<uint8_t, 64> kLaneReversal = makeLaneReversal();

inline __m512i constantsOf(const tFoldConstants& fold) noexcept
{
    return _mm512_set_epi64(int64_t(fold.high), int64_t(fold.low), int64_t(fold.high),
                            int64_t(fold.low), int64_t(fold.high), int64_t(fold.low),
                            int64_t(fold.high), int64_t(fold.low));
}

// Every lane * x^d, reduced to 128 bits again, plus the lanes of next: both products and the
// next lanes meet in one three-way XOR.
inline __m512i foldInto(__m512i lanes, __m512i constants, __m512i next) noexcept
{
    const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

// Sixteen lanes of 16 bytes, each with its first byte in the most significant position (bit i of
// a lane is the coefficient of x^i), folded 256 bytes forward at each step.
class cWideFolder {
public:
    static constexpr std::size_t kStep = 2 * kFoldingStep;

    cWideFolder() noexcept
        : m_reversal(_mm512_loadu_si512(kLaneReversal.data())), m_fold2048(constantsOf(kFold2048))
    {
        // Cleared: folding into cleared registers leaves what is folded in (see entering).
        for (__m512i& lanes : m_lanes)
            lanes = _mm512_setzero_si512();
    }

    // A message's 64 bytes at bytes, as lanes.
    __m512i lanesOf(const uint8_t* bytes) const noexcept
    {
        return lanesOf(_mm512_loadu_si512(bytes));
    }
    __m512i lanesOf(__m512i bytes) const noexcept { return _mm512_shuffle_epi8(bytes, m_reversal); }

    // The first step of a message, from the register before it, which enters as the first four
    // bytes of the message would.
    void start(const uint8_t* bytes, uint32_t crc) noexcept
    {
        m_lanes[0] = entering(lanesOf(bytes), crc);
        for (int i = 1; i < 4; ++i)
            m_lanes[i] = lanesOf(bytes + 64 * i);
    }

    // The first 64 bytes of a message as lanes, with the register before it entered: folded into
    // the cleared registers as the first of a step, they start the message as start does.
    static __m512i entering(__m512i lanes, uint32_t crc) noexcept
    {
        return _mm512_xor_si512(
            lanes, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int(crc), 0, 0, 0));
    }

    // The next 64 bytes into register i of four, of the next step.
    void fold(int i, __m512i lanes) noexcept
    {
        m_lanes[i] = foldInto(m_lanes[i], m_fold2048, lanes);
    }

    // The register after the message: the folded steps, then the rest of it (fewer than kStep
    // bytes).
    uint32_t finish(const uint8_t* rest, std::size_t length) const noexcept
    {
        // Sixteen lanes to eight: the first half folded 128 bytes forward onto the second.
        const __m512i fold1024 = constantsOf(kFold1024);
        __m512i low = foldInto(m_lanes[0], fold1024, m_lanes[2]);
        __m512i high = foldInto(m_lanes[1], fold1024, m_lanes[3]);
        if (length >= kFoldingStep) {
            low = foldInto(low, fold1024, lanesOf(rest));
            high = foldInto(high, fold1024, lanesOf(rest + 64));
            rest += kFoldingStep;
            length -= kFoldingStep;
        }
        uint8_t lanes[8 * 16];
        _mm512_storeu_si512(lanes, low);
        _mm512_storeu_si512(lanes + 64, high);
        return finishFolding(lanes, rest, length);
    }

private:
    __m512i m_reversal;
    __m512i m_fold2048;
    __m512i m_lanes[4];
};

} // namespace

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
