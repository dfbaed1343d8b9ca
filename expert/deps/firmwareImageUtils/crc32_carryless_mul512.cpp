// Compiled for AVX-512F, AVX-512BW, PCLMULQDQ and VPCLMULQDQ (CMakeLists.txt); nothing here runs
// unless the processor has them. Everything defined here is an entry point or has internal
// linkage, and the headers bring only intrinsics and compile-time constants, so no function built
// for these instructions can stand in at link time for one that portable code calls.
#include "crc32_folding.h"
#include "crc32_paths.h"
#include "crc32_polynomial.h"

#include <immintrin.h>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

namespace {

// 256 bytes a step: sixteen lanes of 16 bytes in four registers.
constexpr std::size_t kWideStep = 2 * kFoldingStep;

// Four lanes of 16 bytes per register, each with its first byte in the most significant
// position: bit i of a lane is the coefficient of x^i.
__m512i loadLanes(const uint8_t* bytes, __m512i reversal) noexcept
{
    return _mm512_shuffle_epi8(_mm512_loadu_si512(bytes), reversal);
}

__m512i constantsOf(const tFoldConstants& fold) noexcept
{
    return _mm512_set_epi64(int64_t(fold.high), int64_t(fold.low), int64_t(fold.high),
                            int64_t(fold.low), int64_t(fold.high), int64_t(fold.low),
                            int64_t(fold.high), int64_t(fold.low));
}

// Every lane * x^d, reduced to 128 bits again, plus the lanes of next: both products and the
// next lanes meet in one three-way XOR.
__m512i foldInto(__m512i lanes, __m512i constants, __m512i next) noexcept
{
    const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

} // namespace

uint32_t updateCarrylessMul512(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    if (length < kWideStep) return updateCarrylessMul256(crc, bytes, length);
    const __m512i reversal = _mm512_broadcast_i32x4(
        _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    const __m512i fold2048 = constantsOf(kFold2048);
    // The register enters as the first four bytes of the message would.
    __m512i l0 = _mm512_xor_si512(loadLanes(bytes, reversal),
                                  _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int(crc),
                                                   0, 0, 0));
    __m512i l1 = loadLanes(bytes + 64, reversal);
    __m512i l2 = loadLanes(bytes + 128, reversal);
    __m512i l3 = loadLanes(bytes + 192, reversal);
    bytes += kWideStep;
    length -= kWideStep;
    for (; length >= kWideStep; bytes += kWideStep, length -= kWideStep) {
        l0 = foldInto(l0, fold2048, loadLanes(bytes, reversal));
        l1 = foldInto(l1, fold2048, loadLanes(bytes + 64, reversal));
        l2 = foldInto(l2, fold2048, loadLanes(bytes + 128, reversal));
        l3 = foldInto(l3, fold2048, loadLanes(bytes + 192, reversal));
    }
    // Sixteen lanes to eight: the first half folded 128 bytes forward onto the second.
    const __m512i fold1024 = constantsOf(kFold1024);
    __m512i low = foldInto(l0, fold1024, l2);
    __m512i high = foldInto(l1, fold1024, l3);
    if (length >= kFoldingStep) {
        low = foldInto(low, fold1024, loadLanes(bytes, reversal));
        high = foldInto(high, fold1024, loadLanes(bytes + 64, reversal));
        bytes += kFoldingStep;
        length -= kFoldingStep;
    }
    uint8_t lanes[8 * 16];
    _mm512_storeu_si512(lanes, low);
    _mm512_storeu_si512(lanes + 64, high);
    return finishFolding(lanes, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
