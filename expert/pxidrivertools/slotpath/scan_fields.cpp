#include "scan_fields.h"

namespace nQvPxiDriverTools_1_0 {

namespace {

// No limit on the characters a field may take.
constexpr unsigned kUnlimitedWidth = ~0u;

// White space of the C locale, as scanf skips it; the NUL is not white space.
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* skipSpace(const char* position) noexcept
{
    while (isSpace(*position))
        ++position;
    return position;
}

// Skips the white space and takes an optional sign within width, which it counts; answers where
// the digits start.
const char* skipSpaceAndSign(const char* position, unsigned& width, bool& negative) noexcept
{
    const char* p = skipSpace(position);
    negative = false;
    if (width > 0 && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --width;
    }
    return p;
}

// A decimal number within width characters after the white space, the sign counted; a number
// too large for 64 bits reads as all ones, as strtoul does, and a minus negates modulo 2^64.
bool scanDecimal(const char*& position, unsigned width, uint64_t& value) noexcept
{
    bool negative = false;
    const char* p = skipSpaceAndSign(position, width, negative);
    if (width == 0 || *p < '0' || *p > '9') return false;
    uint64_t number = 0;
    bool overflow = false;
    for (; width > 0 && *p >= '0' && *p <= '9'; ++p, --width) {
        const uint64_t digit = uint64_t(*p - '0');
        if (number > (UINT64_MAX - digit) / 10) overflow = true;
        number = number * 10 + digit;
    }
    if (overflow) {
        number = UINT64_MAX;
    } else if (negative) {
        number = 0 - number;
    }
    value = number;
    position = p;
    return true;
}

} // namespace

bool scanHexField(const char*& position, unsigned width, uint32_t& value) noexcept
{
    bool negative = false;
    const char* p = skipSpaceAndSign(position, width, negative);
    bool digitSeen = false;
    uint32_t number = 0;
    if (width > 0 && *p == '0') {
        digitSeen = true;
        ++p;
        --width;
        if (width > 0 && (*p == 'x' || *p == 'X')) {
            ++p;
            --width;
        }
    }
    for (int digit = 0; width > 0 && (digit = hexDigitValue(*p)) >= 0; ++p, --width) {
        digitSeen = true;
        number = number * 16 + uint32_t(digit);
    }
    if (!digitSeen) return false;
    value = negative ? 0u - number : number;
    position = p;
    return true;
}

bool scanDecimalField(const char*& position, unsigned width, uint32_t& value) noexcept
{
    uint64_t number = 0;
    if (!scanDecimal(position, width, number)) return false;
    value = uint32_t(number);
    return true;
}

bool scanDecimalByte(const char*& position, uint8_t& value) noexcept
{
    uint64_t number = 0;
    if (!scanDecimal(position, kUnlimitedWidth, number)) return false;
    value = uint8_t(number);
    return true;
}

} // namespace nQvPxiDriverTools_1_0
