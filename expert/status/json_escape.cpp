#include "json_escape.h"

namespace qverr {

namespace {

// The letter after the backslash of a two-character escape, or 0 when the byte has none.
char shortEscape(unsigned char byte) noexcept
{
    switch (byte) {
    case '\b':
        return 'b';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\f':
        return 'f';
    case '\r':
        return 'r';
    case '"':
        return '"';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

bool needsUnicodeEscape(unsigned char byte) noexcept
{
    return byte < 0x20 || byte == 0x7F;
}

} // namespace

std::size_t escapedLength(std::string_view text) noexcept
{
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (shortEscape(byte) != 0)
            length += 2;
        else if (needsUnicodeEscape(byte))
            length += 6;
        else
            length += 1;
    }
    return length;
}

char* writeEscaped(char* out, std::string_view text) noexcept
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const char letter = shortEscape(byte); letter != 0) {
            *out++ = '\\';
            *out++ = letter;
        } else if (needsUnicodeEscape(byte)) {
            *out++ = '\\';
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0xF];
        } else {
            *out++ = c;
        }
    }
    return out;
}

} // namespace qverr
