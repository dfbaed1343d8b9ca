// Compiled for AVX2, PCLMULQDQ and VPCLMULQDQ (CMakeLists.txt); nothing here runs unless the
// processor has them. Everything defined here is an entry point or has internal linkage, and the
// headers bring only intrinsics and compile-time constants, so no function built for these
// instructions can stand in at link time for one that portable code calls.
#include "crc32_folding.h"
#include "crc32_paths.h"
#include "crc32_polynomial.h"

#include <immintrin.h>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

namespace {

// Two lanes of 16 bytes per register, each with its first byte in the most significant
// position: bit i of a lane is the coefficient of x^i.
__m256i loadLanes(const uint8_t* bytes, __m256i reversal) noexcept
{
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)),
                               reversal);
}

// Both lanes * x^1024, reduced to 128 bits again, plus the next chunks.
__m256i foldInto(__m256i lanes, __m256i constants, __m256i next) noexcept
{
    const __m256i high = _mm256_clmulepi64_epi128(lanes, constants, 0x11);
    const __m256i low = _mm256_clmulepi64_epi128(lanes, constants, 0x00);
    return _mm256_xor_si256(_mm256_xor_si256(high, low), next);
}

} // namespace

uint32_t updateCarrylessMul256(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept
{
    if (length < kFoldingStep) return updateSlicedTable(crc, bytes, length);
    const __m256i reversal = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                              15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m256i fold1024 = _mm256_set_epi64x(int64_t(kFold1024.high), int64_t(kFold1024.low),
                                               int64_t(kFold1024.high), int64_t(kFold1024.low));
    // The register enters as the first four bytes of the message would.
    __m256i l01 = _mm256_xor_si256(loadLanes(bytes, reversal),
                                   _mm256_set_epi32(0, 0, 0, 0, int(crc), 0, 0, 0));
    __m256i l23 = loadLanes(bytes + 32, reversal);
    __m256i l45 = loadLanes(bytes + 64, reversal);
    __m256i l67 = loadLanes(bytes + 96, reversal);
    bytes += kFoldingStep;
    length -= kFoldingStep;
    for (; length >= kFoldingStep; bytes += kFoldingStep, length -= kFoldingStep) {
        l01 = foldInto(l01, fold1024, loadLanes(bytes, reversal));
        l23 = foldInto(l23, fold1024, loadLanes(bytes + 32, reversal));
        l45 = foldInto(l45, fold1024, loadLanes(bytes + 64, reversal));
        l67 = foldInto(l67, fold1024, loadLanes(bytes + 96, reversal));
    }
    uint8_t lanes[8 * 16];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), l01);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 32), l23);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 64), l45);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes + 96), l67);
    return finishFolding(lanes, bytes, length);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
