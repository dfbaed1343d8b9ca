// Decoding a piece of an image block's Base64 text together with the CRCs that check it: the
// block's CRC over the decoded bytes and, when the package's FileCRC is being taken along, that
// CRC over the text itself. Where the processor has AVX-512 VBMI2 and VPCLMULQDQ one pass over
// the text does all three, the text's CRC folded in the same steps that decode it, the bytes'
// CRC taken while they are still in the first-level cache; elsewhere the CRC and the decoder run
// one after the other. Every path answers the same.
#pragma once

#include "base64_decode.h"

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

// Decodes as decodeBase64 does and carries bytesCrc, an imageCrc32Update register, over the
// bytes written (when the text fits: otherwise it is of no meaning). When textCrc is not null,
// carries *textCrc over all length bytes of the text, whatever the decoder answers.
int64_t decodeAndCheck(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                       tBase64State& state, uint32_t& bytesCrc, uint32_t* textCrc) noexcept;

namespace text_check {

enum class eTextCheckPath {
    oneAfterTheOther, // imageCrc32Update over the text, decodeBase64, imageCrc32Update over the
                      // bytes
    avx512,           // one pass: AVX-512 VBMI2 decoding, the CRCs folded with 512-bit VPCLMULQDQ
};

// Whether this processor can run the path (the first always can).
bool isAvailable(eTextCheckPath path) noexcept;

// The path decodeAndCheck uses: the fastest available one.
eTextCheckPath selectedPath() noexcept;

int64_t checkWith(eTextCheckPath path, const uint8_t* text, std::size_t length, uint8_t* out,
                  std::size_t capacity, tBase64State& state, uint32_t& bytesCrc,
                  uint32_t* textCrc) noexcept;

// Compiled for AVX-512 with VBMI, VBMI2 and VPCLMULQDQ: call it only when isAvailable says so.
int64_t checkAvx512(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                    tBase64State& state, uint32_t& bytesCrc, uint32_t* textCrc) noexcept;

} // namespace text_check

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
