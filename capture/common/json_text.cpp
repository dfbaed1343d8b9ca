#include "json_text.h"

#include <charconv>
#include <cstdio>

namespace qvkylcap {

bool isUtf8(std::string_view bytes) noexcept
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

void appendJsonString(std::string& line, std::string_view utf8)
{
    line += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '"':
            line += "\\\"";
            break;
        case '\\':
            line += "\\\\";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\t':
            line += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                line += escape;
            } else {
                line += c;
            }
        }
    }
    line += '"';
}

void appendText(std::string& line, std::string_view bytes)
{
    if (bytes.find('\0') == std::string_view::npos && isUtf8(bytes)) {
        appendJsonString(line, bytes);
        return;
    }
    line += "{\"hex\":\"";
    appendHexDigits(line, bytes.data(), bytes.size());
    line += "\"}";
}

void appendHexDigits(std::string& line, const void* bytes, std::size_t length)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto* data = static_cast<const unsigned char*>(bytes);
    const std::size_t start = line.size();
    line.resize(start + 2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        line[start + 2 * i] = kDigits[data[i] >> 4];
        line[start + 2 * i + 1] = kDigits[data[i] & 0x0F];
    }
}

void appendSeconds(std::string& line, uint64_t nanoseconds)
{
    // Written on every call: without printf's machinery.
    const uint64_t microseconds = nanoseconds / 1000;
    char text[32];
    char* end = std::to_chars(text, text + 20, microseconds / 1000000).ptr;
    *end++ = '.';
    uint64_t fraction = microseconds % 1000000;
    for (int digit = 5; digit >= 0; --digit) {
        end[digit] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    line.append(text, end + 6);
}

} // namespace qvkylcap
