// Status codes of the firmware package readers. The readers also set the platform codes
// qvplaterr_invalidParameter (a null pointer, an empty Base64 text) and qvplaterr_memoryFull (a
// value that could not be stored).
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

// A key, a line end, an empty line or a payload bound is missing.
constexpr int32_t kImageErrMalformed = -52012;
// A block's "ByteCount::" value does not scan as a number.
constexpr int32_t kImageErrBadByteCount = int32_t(0x8004037F);

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
