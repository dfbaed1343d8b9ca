// The ways decodeBase64 can decode, for the tests that hold them against each other and the
// benchmarks that measure them. All take and answer what decodeBase64 does.
#pragma once

#include "base64_decode.h"

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64 {

enum class eBase64Path {
    byteAtATime, // the state machine, one character a step: the definition
    fourAtATime, // whole groups through four tables, the state machine around what is skipped
    avx2,        // 32 characters a step over runs without skipped bytes, four at a time elsewhere
    avx512,      // 64 characters a step, skipped bytes compressed out in the register (VBMI2)
};

// Whether this processor can run the path (the first two always can).
bool isAvailable(eBase64Path path) noexcept;

// The path decodeBase64 uses: the fastest available one.
eBase64Path selectedPath() noexcept;

int64_t decodeWith(eBase64Path path, const uint8_t* text, std::size_t length, uint8_t* out,
                   std::size_t capacity, tBase64State& state) noexcept;

int64_t decodeByteAtATime(const uint8_t* text, std::size_t length, uint8_t* out,
                          std::size_t capacity, tBase64State& state) noexcept;
int64_t decodeFourAtATime(const uint8_t* text, std::size_t length, uint8_t* out,
                          std::size_t capacity, tBase64State& state) noexcept;
// Compiled for AVX2, and for AVX-512 with VBMI and VBMI2: call them only when isAvailable says
// so.
int64_t decodeAvx2(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                   tBase64State& state) noexcept;
int64_t decodeAvx512(const uint8_t* text, std::size_t length, uint8_t* out, std::size_t capacity,
                     tBase64State& state) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::base64
