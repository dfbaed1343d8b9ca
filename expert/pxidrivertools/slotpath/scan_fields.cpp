#include "scan_fields.h"

namespace nQvPxiDriverTools_1_0 {

namespace {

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

} // namespace

bool scanHexField(const char*& position, unsigned width, uint32_t& value) noexcept
{
    const char* p = skipSpace(position);
    bool negative = false;
    if (width > 0 && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        --width;
    }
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

bool scanDecimalByte(const char*& position, uint8_t& value) noexcept
{
    const char* p = skipSpace(position);
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (*p < '0' || *p > '9') return false;
    uint64_t number = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const uint64_t digit = uint64_t(*p - '0');
        if (number > (UINT64_MAX - digit) / 10) overflow = true;
        number = number * 10 + digit;
    }
    if (overflow) {
        number = UINT64_MAX;
    } else if (negative) {
        number = 0 - number;
    }
    value = uint8_t(number);
    position = p;
    return true;
}

} // namespace nQvPxiDriverTools_1_0
