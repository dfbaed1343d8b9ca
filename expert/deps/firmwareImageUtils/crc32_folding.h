// What the two carry-less multiply paths share: they fold the message in eight 128-bit lanes,
// 128 bytes a step, and hand the lanes to finishFolding, which joins them and reduces the rest.
// Compiled for PCLMULQDQ: call it only when that is available.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32 {

// The shortest piece worth folding: every lane takes a first chunk of its own.
constexpr std::size_t kFoldingStep = 128;

// lanes: eight folded lanes of 16 bytes each, as 128-bit stores leave them, the first one
// furthest from the end of the message; bytes, length: the rest of the message after the last
// folded step (less than kFoldingStep bytes). Answers the register after the whole message.
uint32_t finishFolding(const uint8_t* lanes, const uint8_t* bytes, std::size_t length) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0::crc32
