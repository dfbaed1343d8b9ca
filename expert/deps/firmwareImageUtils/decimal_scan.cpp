#include "decimal_scan.h"

namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0 {

namespace {

// White space of the C locale; the NUL is not white space.
bool isSpace(uint8_t c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(uint8_t c) noexcept
{
    return c >= '0' && c <= '9';
}

// The parts both conversions share: the sign and the magnitude, which saturates at limit.
struct tSignedMagnitude {
    bool negative = false;
    bool converted = false;
    bool overflow = false;
    uint64_t magnitude = 0;
};

tSignedMagnitude scanMagnitude(const uint8_t* p, const uint8_t* end, uint64_t limit) noexcept
{
    tSignedMagnitude scan;
    while (p < end && isSpace(*p))
        ++p;
    if (p < end && (*p == '+' || *p == '-')) {
        scan.negative = *p == '-';
        ++p;
    }
    for (; p < end && isDigit(*p); ++p) {
        scan.converted = true;
        if (scan.overflow) continue; // the digits are still consumed, as the C library does
        scan.magnitude = scan.magnitude * 10 + uint64_t(*p - '0');
        if (scan.magnitude > limit) scan.overflow = true;
    }
    return scan;
}

} // namespace

tDecimalScan scanUnsignedLong(const uint8_t* begin, const uint8_t* end) noexcept
{
    const tSignedMagnitude scan = scanMagnitude(begin, end, UINT32_MAX);
    tDecimalScan result;
    result.converted = scan.converted;
    if (scan.overflow) {
        result.value = UINT32_MAX;
    } else {
        const uint32_t magnitude = uint32_t(scan.magnitude);
        result.value = scan.negative ? 0u - magnitude : magnitude;
    }
    return result;
}

int32_t scanInteger(const uint8_t* begin, const uint8_t* end) noexcept
{
    // The magnitude of INT32_MIN is one more than INT32_MAX.
    constexpr uint64_t kLargestNegative = uint64_t(INT32_MAX) + 1;
    const tSignedMagnitude scan = scanMagnitude(begin, end, kLargestNegative);
    if (scan.negative) {
        if (scan.overflow) return INT32_MIN;
        return int32_t(-int64_t(scan.magnitude));
    }
    if (scan.overflow || scan.magnitude > uint64_t(INT32_MAX)) return INT32_MAX;
    return int32_t(scan.magnitude);
}

} // namespace nQvKylConfixExpert_15_0::nQvFirmwareImageUtils_15_0
