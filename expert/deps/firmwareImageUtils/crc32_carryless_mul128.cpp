// Compiled for PCLMULQDQ and SSSE3 (CMakeLists.txt); nothing here runs unless the processor has
// them. Everything defined here is an entry point or has internal linkage, and the headers bring
// only intrinsics and compile-time constants, so no function built for these instructions can stand
// in at link time for one that portable code calls.
#include "crc32_folding.h"
#include "crc32_paths.h"
#include "crc32_polynomial.h"

#include <immintrin.h>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

namespace {

// Lanes hold their 16 bytes with the first byte in the most significant position, so that bit i
// of a lane is the coefficient of x^i.
__m128i byteReversal() noexcept
{
    return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}

__m128i loadLane(const uint8_t* bytes, __m128i reversal) noexcept
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reversal);
}

__m128i constantsOf(const tFoldConstants& fold) noexcept
{
    return _mm_set_epi64x(int64_t(fold.high), int64_t(fold.low));
}

// lane * x^d, reduced to 128 bits again, plus the next chunk.
__m128i foldInto(__m128i lane, __m128i constants, __m128i next) noexcept
{
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

} // namespace

uint32_t finishFolding(const uint8_t* lanes, const uint8_t* bytes, std::size_t length) noexcept
{
    // The eight lanes and the whole 16-byte chunks of the rest are each folded forward to the
    // last of them, independently, and joined to it by XOR in two chains.
    const __m128i reversal = byteReversal();
    const std::size_t count = 8 + length / 16;
    const auto lane = [&](std::size_t i) {
        return i < 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 16 * i))
                     : loadLane(bytes + 16 * (i - 8), reversal);
    };
    __m128i joined[2] = {lane(count - 1), _mm_setzero_si128()};
    for (std::size_t i = 0; i + 1 < count; ++i)
        joined[i & 1] = foldInto(lane(i), constantsOf(laneFold(count - 1 - i)), joined[i & 1]);
    bytes += 16 * (count - 8);
    length %= 16;
    // The joined lane is congruent to the whole message so far, read as 16 bytes: the register
    // is the CRC update of those bytes from 0. The rest continues from there.
    uint8_t message[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(message),
                     _mm_shuffle_epi8(_mm_xor_si128(joined[0], joined[1]), reversal));
    return updateSlicedTable(updateSlicedTable(0, message, sizeof message), bytes, length);
}

uint32_t updateCarrylessMul128(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    if (length < kFoldingStep) return updateSlicedTable(crc, bytes, length);
    const __m128i reversal = byteReversal();
    const __m128i fold1024 = constantsOf(kFold1024);
    // The register enters as the first four bytes of the message would.
    __m128i l0 = _mm_xor_si128(loadLane(bytes, reversal), _mm_set_epi32(int(crc), 0, 0, 0));
    __m128i l1 = loadLane(bytes + 16, reversal);
    __m128i l2 = loadLane(bytes + 32, reversal);
    __m128i l3 = loadLane(bytes + 48, reversal);
    __m128i l4 = loadLane(bytes + 64, reversal);
    __m128i l5 = loadLane(bytes + 80, reversal);
    __m128i l6 = loadLane(bytes + 96, reversal);
    __m128i l7 = loadLane(bytes + 112, reversal);
    bytes += kFoldingStep;
    length -= kFoldingStep;
    for (; length >= kFoldingStep; bytes += kFoldingStep, length -= kFoldingStep) {
        l0 = foldInto(l0, fold1024, loadLane(bytes, reversal));
        l1 = foldInto(l1, fold1024, loadLane(bytes + 16, reversal));
        l2 = foldInto(l2, fold1024, loadLane(bytes + 32, reversal));
        l3 = foldInto(l3, fold1024, loadLane(bytes + 48, reversal));
        l4 = foldInto(l4, fold1024, loadLane(bytes + 64, reversal));
        l5 = foldInto(l5, fold1024, loadLane(bytes + 80, reversal));
        l6 = foldInto(l6, fold1024, loadLane(bytes + 96, reversal));
        l7 = foldInto(l7, fold1024, loadLane(bytes + 112, reversal));
    }
    uint8_t lanes[8 * 16];
    const __m128i folded[8] = {l0, l1, l2, l3, l4, l5, l6, l7};
    for (int lane = 0; lane < 8; ++lane)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 16 * lane), folded[lane]);
    return finishFolding(lanes, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
