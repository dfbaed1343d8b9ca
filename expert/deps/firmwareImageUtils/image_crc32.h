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

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
