// The package's decimal numbers, read as the C library reads them where long and unsigned long
// are 32 bits wide (as on Windows), so that both builds read every text alike: leading white
// space (space, tab, LF, VT, FF, CR) is skipped, one sign is allowed, the digits run as far as
// they go, and a number out of range is clamped. Each scanner reads only the bytes of
// [begin, end), which need not end in a NUL.
#pragma once

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

struct tDecimalScan {
    uint32_t value = 0;     // 0 when nothing was converted
    bool converted = false; // whether at least one digit was read
};

// strtoul(text, nullptr, 10) with a 32-bit unsigned long: a number above 0xFFFFFFFF reads as
// 0xFFFFFFFF, a minus sign negates modulo 2^32. The "%u" conversion of a ByteCount line is read
// with the same rules; converted tells whether scanf would have counted the conversion.
tDecimalScan scanUnsignedLong(const uint8_t* begin, const uint8_t* end) noexcept;

// atoi(text) with a 32-bit long: a number beyond the range of int32 reads as INT32_MAX or
// INT32_MIN, and 0 when there is no number.
int32_t scanInteger(const uint8_t* begin, const uint8_t* end) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
