// Folding the package CRC 256 bytes a step in four 512-bit registers with VPCLMULQDQ, and the CRC
// of messages shorter than a step, for the files compiled for AVX-512F, AVX-512BW and VPCLMULQDQ
// (CMakeLists.txt) and for them alone: the 512-bit CRC paths, and the decoder that folds a text
// while it decodes it. Everything here has internal linkage in each of them, so that no function
// built for these instructions can stand in at link time for one that portable code calls.
#pragma once

#include "crc32_folding.h"
#include "crc32_paths.h"
#include "crc32_polynomial.h"

#include <immintrin.h>

#include <algorithm>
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

// Byte indices for shuffles that move a lane by a number of bytes (0x80 clears the byte): 16
// bytes from kSlide + 16 - n move a lane up by n bytes, from kSlide + 32 - n take its top n bytes
// down to the bottom, and from kReversedSlide + 16 - n take the first n bytes of a register, in
// reverse order, to its bottom.
consteval std::array<uint8_t, 48> makeSlide()
{
    std::array<uint8_t, 48> slide{};
    for (std::size_t i = 0; i < slide.size(); ++i)
        slide[i] = i >= 16 && i < 32 ? uint8_t(i - 16) : uint8_t(0x80);
    return slide;
}

consteval std::array<uint8_t, 32> makeReversedSlide()
{
    std::array<uint8_t, 32> slide{};
    for (std::size_t i = 0; i < slide.size(); ++i)
        slide[i] = i < 16 ? uint8_t(15 - i) : uint8_t(0x80);
    return slide;
}

constexpr std::array<uint8_t, 48> kSlide = makeSlide();
constexpr std::array<uint8_t, 32> kReversedSlide = makeReversedSlide();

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
    __m512i lanesOf(__m512i bytes) const noexcept { return lanesOf(bytes, m_reversal); }
    static __m512i lanesOf(__m512i bytes, __m512i reversal) noexcept
    {
        return _mm512_shuffle_epi8(bytes, reversal);
    }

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
    // bytes). The sixteen lanes and the whole 16-byte chunks of the rest are each folded forward
    // to the last of them at once, independently, so that joining them takes as few products as
    // folding does. The bytes after the last whole chunk join the lane that results, and the lane
    // is reduced to the register in registers too.
    uint32_t finish(const uint8_t* rest, std::size_t length) const noexcept
    {
        // Lane i of the folded ones lies 15 - i + chunks lanes before the last: see
        // kDescendingLaneFolds.
        const std::size_t chunks = length / 16;
        __m512i joined = _mm512_setzero_si512();
        for (std::size_t i = 0; i < 4; ++i)
            joined = foldInto(m_lanes[i], laneFoldsFrom(15 - chunks + 4 * i), joined);
        return joinedWithRest(joined, 0, rest, length);
    }

    // The register after a message of 16 bytes or more but fewer than kStep, from the register
    // before it, by the same joining.
    static uint32_t updateShort(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
    {
        return joinedWithRest(_mm512_setzero_si512(), crc, bytes, length);
    }

private:
    // The constants for four lanes whose distances from the last lane are 30 - k, 29 - k, 28 - k
    // and 27 - k lanes.
    static __m512i laneFoldsFrom(std::size_t k) noexcept
    {
        return _mm512_loadu_si512(kDescendingLaneFolds.data() + 2 * k);
    }

    // The register after joined, lanes already folded forward to the end of the message's last
    // whole chunk, and the rest of the message at bytes (fewer than kStep bytes), whose first
    // chunk takes the register crc as a message's first four bytes do.
    static uint32_t joinedWithRest(__m512i joined, uint32_t crc, const uint8_t* bytes,
                                   std::size_t length) noexcept
    {
        // Chunk c lies chunks - 1 - c lanes before the last.
        const std::size_t chunks = length / 16;
        for (std::size_t c = 0; c < chunks; c += 4) {
            const std::size_t count = 16 * std::min<std::size_t>(4, chunks - c);
            __m512i lanes =
                lanesOf(loadFirst(bytes + 16 * c, count), _mm512_loadu_si512(kLaneReversal.data()));
            if (c == 0) lanes = entering(lanes, crc);
            joined = foldInto(lanes, laneFoldsFrom(31 - chunks + c), joined);
        }
        // The four lanes of the register, joined by XOR: the halves, then the quarters. Every lane
        // then holds the join, congruent to the whole message before the last bytes.
        joined = _mm512_xor_si512(joined, _mm512_maskz_shuffle_i64x2(0xFF, joined, joined, 0x4E));
        joined = _mm512_xor_si512(joined, _mm512_maskz_shuffle_i64x2(0xFF, joined, joined, 0xB1));
        __m128i lane = firstLane(joined);
        const std::size_t last = length % 16;
        if (last != 0) lane = withLastBytes(lane, bytes + 16 * chunks, last);
        return registerOf(lane);
    }

    // The first 16 bytes of the register. (GCC 12 takes the operand that the plain extract leaves
    // undefined for an uninitialised one and warns; the zeroing form has none.)
    static __m128i firstLane(__m512i lanes) noexcept
    {
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, 0);
    }

    // The lane followed by count bytes (1 to 15) at bytes, as one lane: it moves up by count
    // bytes, the last bytes fill its low ones, and the bytes it pushes out at the top are folded
    // 16 bytes forward into it.
    static __m128i withLastBytes(__m128i lane, const uint8_t* bytes, std::size_t count) noexcept
    {
        const auto indices = [](const uint8_t* at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        };
        const __m128i loaded = firstLane(loadFirst(bytes, count));
        const __m128i last = _mm_shuffle_epi8(loaded, indices(kReversedSlide.data() + 16 - count));
        const __m128i moved = _mm_shuffle_epi8(lane, indices(kSlide.data() + 16 - count));
        const __m128i out = _mm_shuffle_epi8(lane, indices(kSlide.data() + 32 - count));
        const __m128i fold128 = _mm_set_epi64x(int64_t(laneFold(1).high), int64_t(laneFold(1).low));
        return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(out, fold128, 0x11),
                                           _mm_clmulepi64_si128(out, fold128, 0x00)),
                             _mm_xor_si128(moved, last));
    }

    // The register after a message whose polynomial the lane is congruent to: the lane's 128 bits
    // times x^32, reduced to 96, to 64, and by Barrett's method to 32.
    static uint32_t registerOf(__m128i lane) noexcept
    {
        // lane = high * x^64 + low: high * (x^96 mod P) + low * x^32.
        const __m128i shifts = _mm_set_epi64x(int64_t(xPowerModP(64)), int64_t(xPowerModP(96)));
        const __m128i low = _mm_unpacklo_epi64(lane, _mm_setzero_si128());
        const __m128i wide =
            _mm_xor_si128(_mm_clmulepi64_si128(lane, shifts, 0x01), _mm_slli_si128(low, 4));
        // wide = top * x^64 + bottom, top of 32 bits: top * (x^64 mod P) + bottom.
        const __m128i narrow = _mm_xor_si128(_mm_clmulepi64_si128(wide, shifts, 0x11), wide);
        // The quotient by P of the 64 bits, from their top 32 and floor(x^64 / P); the register
        // is what is left below x^32 once the quotient times P is taken away.
        const __m128i barrett = _mm_set_epi64x(int64_t(kPolynomial), int64_t(kBarrettQuotient));
        const __m128i estimate = _mm_clmulepi64_si128(_mm_srli_epi64(narrow, 32), barrett, 0x00);
        const __m128i quotient = _mm_srli_epi64(estimate, 32);
        const __m128i taken = _mm_clmulepi64_si128(quotient, barrett, 0x10);
        return uint32_t(_mm_cvtsi128_si32(_mm_xor_si128(narrow, taken)));
    }

    // The count bytes at bytes (at most 64) in a register, the rest of it cleared. A masked load
    // reads nothing past count; but where its 64 bytes reach into a page that the count does not,
    // the processor takes hundreds of cycles over it even so, so those bytes are copied instead.
    static __m512i loadFirst(const uint8_t* bytes, std::size_t count) noexcept
    {
        constexpr std::size_t kPage = 4096;
        const std::size_t leftInPage = kPage - reinterpret_cast<uintptr_t>(bytes) % kPage;
        if (leftInPage >= 64 || count > leftInPage) {
            const __mmask64 first = count >= 64 ? ~__mmask64(0) : (__mmask64(1) << count) - 1;
            return _mm512_maskz_loadu_epi8(first, bytes);
        }
        uint8_t copy[64] = {};
        __builtin_memcpy(copy, bytes, count);
        return _mm512_loadu_si512(copy);
    }

    __m512i m_reversal;
    __m512i m_fold2048;
    __m512i m_lanes[4];
};

} // namespace

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
