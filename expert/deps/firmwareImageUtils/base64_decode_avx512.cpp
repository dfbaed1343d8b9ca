// Compiled for AVX-512F, AVX-512BW, AVX-512 VBMI and VBMI2 (CMakeLists.txt); nothing here runs
// unless the processor has them. Everything defined here is an entry point or has internal
// linkage, and the headers bring only declarations, compile-time tables and functions of internal
// linkage, so no function built for these instructions can stand in at link time for one that
// portable code calls. How it decodes: base64_staging_avx512.h.
#include "base64_paths.h"
#include "base64_staging_avx512.h"

#include <algorithm>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

int64_t decodeAvx512(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                     tBase64State& state) noexcept
{
    if (text == nullptr) length = 0;
    if (out == nullptr) capacity = 0;
    std::size_t in = 0;
    const int64_t aligned = decodeToGroupStart(text, length, in, out, capacity, state);
    if (aligned < 0) return kBase64CapacityExceeded;
    std::size_t written = std::size_t(aligned);
    cStagedValues staged(text + in);
    // Each batch writes 48 bytes, and only while the room holds them.
    while (length - in >= kStep && capacity - written >= kStepBytes && staged.count() < kStep) {
        const std::size_t piece = std::min(kPiece, (length - in) / kStep * kStep);
        staged.stage(text + in, piece);
        in += piece;
        written += staged.decodeBatches(out + written, capacity - written);
    }
    const int64_t rest = decodeStagedAndRest(staged, text + in, length - in, out + written,
                                             capacity - written, state);
    if (rest < 0) return kBase64CapacityExceeded;
    return int64_t(written + std::size_t(rest));
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64
