#include "qvplat/quarks/code_page.h"

#include <climits>
#include <cstddef>
#include <cstring>

// Both code pages are UTF-8 here, converted with the rules the Windows calls follow: only
// well-formed UTF-8 is accepted (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF); an ill-formed sequence fails with kWin32ErrorNoUnicodeTranslation under the
// fail-on-invalid flag and otherwise becomes one U+FFFD per maximal ill-formed part.
namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

constexpr uint32_t kWin32ErrorInvalidParameter = 87;
constexpr uint32_t kWin32ErrorInvalidFlags = 1004;
constexpr uint32_t kWin32ErrorArithmeticOverflow = 534;
constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kInvalid = 0xFFFFFFFF;

int fail(uint32_t& error, uint32_t code) noexcept
{
    error = code;
    return 0;
}

bool isSupported(uint32_t codePage) noexcept
{
    return codePage == kCodePageAnsi || codePage == kCodePageUtf8;
}

// Arguments the Windows calls refuse whatever the text holds.
template <typename tUnit>
uint32_t checkArguments(const tUnit* text, int length, const void* out, int outCapacity) noexcept
{
    if (text == nullptr || length == 0 || length < -1 || outCapacity < 0)
        return kWin32ErrorInvalidParameter;
    if (out == nullptr && outCapacity != 0) return kWin32ErrorInvalidParameter;
    return 0;
}

// Decodes the sequence at text[0, size): answers its code point and length, or kInvalid with
// the length of the longest beginning that could still have been part of a valid sequence.
char32_t decodeUtf8(const unsigned char* text, std::size_t size, std::size_t& length) noexcept
{
    const unsigned char lead = text[0];
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t needed = 0;
    char32_t value = 0;
    unsigned char low = 0x80; // the range of the byte after the lead
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;  // shorter forms are overlong
        if (lead == 0xED) high = 0x9F; // higher ones encode surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // above U+10FFFF
    } else {
        return kInvalid;
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        if (i >= size) return kInvalid;
        const unsigned char byte = text[i];
        if (byte < low || byte > high) return kInvalid;
        value = (value << 6) | (byte & 0x3F);
        length = i + 1;
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

// Decodes the whole text, handing each UTF-16 unit to put; answers 0 or the error number.
template <typename tPut>
uint32_t decodeText(const unsigned char* text, std::size_t size, bool failOnInvalid,
                    tPut put) noexcept
{
    std::size_t position = 0;
    while (position < size) {
        std::size_t length = 0;
        char32_t value = decodeUtf8(text + position, size - position, length);
        position += length;
        if (value == kInvalid) {
            if (failOnInvalid) return kWin32ErrorNoUnicodeTranslation;
            value = kReplacement;
        }
        if (value < 0x10000) {
            put(char16_t(value));
        } else {
            put(char16_t(0xD7C0 + (value >> 10)));
            put(char16_t(0xDC00 + (value & 0x3FF)));
        }
    }
    return 0;
}

// Encodes the whole text, handing each UTF-8 byte to put; answers 0 or the error number.
template <typename tPut>
uint32_t encodeText(const tWideChar* text, std::size_t size, bool failOnInvalid, tPut put) noexcept
{
    std::size_t position = 0;
    while (position < size) {
        char32_t value = text[position++];
        if (value >= 0xD800 && value <= 0xDFFF) {
            const bool paired = value <= 0xDBFF && position < size && text[position] >= 0xDC00 &&
                                text[position] <= 0xDFFF;
            if (paired) {
                value = 0x10000 + ((value - 0xD800) << 10) + (text[position++] - 0xDC00);
            } else if (failOnInvalid) {
                return kWin32ErrorNoUnicodeTranslation;
            } else {
                value = kReplacement;
            }
        }
        if (value < 0x80) {
            put(char(value));
        } else if (value < 0x800) {
            put(char(0xC0 | (value >> 6)));
            put(char(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            put(char(0xE0 | (value >> 12)));
            put(char(0x80 | ((value >> 6) & 0x3F)));
            put(char(0x80 | (value & 0x3F)));
        } else {
            put(char(0xF0 | (value >> 18)));
            put(char(0x80 | ((value >> 12) & 0x3F)));
            put(char(0x80 | ((value >> 6) & 0x3F)));
            put(char(0x80 | (value & 0x3F)));
        }
    }
    return 0;
}

// Runs a conversion as the Windows calls do: first the length it needs, then, when that fits
// the output, the conversion itself.
template <typename tUnit, typename tConvert>
int convert(tConvert convertText, tUnit* out, int outCapacity, uint32_t& error) noexcept
{
    long long needed = 0;
    uint32_t result = convertText([&needed](tUnit) { ++needed; });
    if (result != 0) return fail(error, result);
    if (needed > INT_MAX) return fail(error, kWin32ErrorArithmeticOverflow);
    if (outCapacity == 0) return int(needed);
    if (needed > outCapacity) return fail(error, kWin32ErrorInsufficientBuffer);
    int written = 0;
    convertText([out, &written](tUnit unit) { out[written++] = unit; });
    return written;
}

std::size_t wideLength(const tWideChar* text) noexcept
{
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

int multiByteToWide(uint32_t codePage, uint32_t flags, const char* text, int length, tWideChar* out,
                    int outCapacity, uint32_t& error) noexcept
{
    error = 0;
    if (!isSupported(codePage)) return fail(error, kWin32ErrorInvalidParameter);
    if ((flags & ~kMultiByteFailOnInvalid) != 0) return fail(error, kWin32ErrorInvalidFlags);
    if (const uint32_t refused = checkArguments(text, length, out, outCapacity))
        return fail(error, refused);
    // Length -1: the text with its NUL.
    const std::size_t size = length == -1 ? std::strlen(text) + 1 : std::size_t(length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const bool failOnInvalid = (flags & kMultiByteFailOnInvalid) != 0;
    return convert<tWideChar>([&](auto put) { return decodeText(bytes, size, failOnInvalid, put); },
                              out, outCapacity, error);
}

int wideToMultiByte(uint32_t codePage, uint32_t flags, const tWideChar* text, int length, char* out,
                    int outCapacity, uint32_t& error) noexcept
{
    error = 0;
    if (!isSupported(codePage)) return fail(error, kWin32ErrorInvalidParameter);
    if ((flags & ~kWideCharFailOnInvalid) != 0) return fail(error, kWin32ErrorInvalidFlags);
    if (const uint32_t refused = checkArguments(text, length, out, outCapacity))
        return fail(error, refused);
    const std::size_t size = length == -1 ? wideLength(text) + 1 : std::size_t(length);
    const bool failOnInvalid = (flags & kWideCharFailOnInvalid) != 0;
    return convert<char>([&](auto put) { return encodeText(text, size, failOnInvalid, put); }, out,
                         outCapacity, error);
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
