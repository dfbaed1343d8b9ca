// The package CRC: polynomial 0x1EDC6F41 processed most significant bit first, no reflection,
// register starting at 0xFFFFFFFF, result complemented. The CRC of no bytes is 0, of "abc"
// 0x2C2E6092 and of "123456789" 0x05440F15.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

// Computed by the fastest path the processor offers (crc32_paths.h); every path gives the same
// result.
uint32_t imageCrc32(const uint8_t* bytes, std::size_t length) noexcept;

// The same for bytes that arrive in pieces: the register after the piece, from the register
// before it. imageCrc32 of the whole is ~ the register after the last piece, starting from
// kImageCrc32Initial.
constexpr uint32_t kImageCrc32Initial = 0xFFFFFFFF;
uint32_t imageCrc32Update(uint32_t crc, const uint8_t* bytes, std::size_t length) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
