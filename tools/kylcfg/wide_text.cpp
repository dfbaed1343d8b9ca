#include "wide_text.h"

#include <cstdint>

namespace kylcfg {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

char32_t nextCodePoint(std::string_view text, std::size_t& at) noexcept
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, point = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return point;
}

namespace {

// Surrogates are not checked for here; callers must have joined or replaced them.
void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

tWideText toWide(const std::string& utf8)
{
    tWideText wide;
    wide.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t point = nextCodePoint(utf8, at);
        if (point < 0x10000) {
            wide += static_cast<OLECHAR>(point);
        } else {
            // U+1F50C less 0x10000 is 0xF50C. Its upper bits, 0x3D, give D83D and its lower ten,
            // 0x10C, give DD0C.
            wide += static_cast<OLECHAR>(0xD800 + ((point - 0x10000) >> 10));
            wide += static_cast<OLECHAR>(0xDC00 + ((point - 0x10000) & 0x3FF));
        }
    }
    return wide;
}

std::string toUtf8(const OLECHAR* units, std::size_t count)
{
    std::string utf8;
    utf8.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const char32_t unit = static_cast<uint16_t>(units[i]);
        // A high surrogate as the last unit has no partner to read and falls through to the
        // replacement.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const char32_t low = static_cast<uint16_t>(units[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(utf8, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(utf8, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return utf8;
}

std::string bstrText(BSTR text)
{
    // The length comes from the BSTR itself, so text after an embedded null is kept.
    return text == nullptr ? std::string() : toUtf8(text, SysStringLen(text));
}

bool isUtf8(const std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        // U+FFFD may also stand in the text properly, as three bytes. Only a replacement that
        // moved on by a single byte marks malformed input.
        if (nextCodePoint(text, at) == kReplacement && at == start + 1 &&
            static_cast<uint8_t>(text[start]) >= 0x80)
            return false;
    }
    return true;
}

} // namespace kylcfg
