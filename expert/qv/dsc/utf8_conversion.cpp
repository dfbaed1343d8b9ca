#include "qv/dsc/utf8_conversion.h"

#include "qv/dsc/exception.h"

#include <functional>

namespace qv::dsc {

namespace {

bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// Decodes the sequence that starts at p, which lies before end, and moves p past it.
tWideChar readUnit(const unsigned char*& p, const unsigned char* end)
{
    const unsigned lead = p[0];
    if (lead < 0x80) {
        p += 1;
        return static_cast<tWideChar>(lead);
    }
    // Continuation bytes cannot start a sequence, 0xC0 and 0xC1 only start overlong forms, and
    // four-byte sequences lie outside the Basic Multilingual Plane.
    if (lead < 0xC2 || lead >= 0xF0) QV_DSC_THROW(InvalidSequence);
    if (lead < 0xE0) {
        if (end - p < 2 || !isContinuation(p[1])) QV_DSC_THROW(InvalidSequence);
        const unsigned unit = (lead & 0x1F) << 6 | (p[1] & 0x3F);
        p += 2;
        return static_cast<tWideChar>(unit);
    }
    if (end - p < 3 || !isContinuation(p[1]) || !isContinuation(p[2]))
        QV_DSC_THROW(InvalidSequence);
    // Below 0xA0 after 0xE0 the value would fit in two bytes: an overlong form. Surrogate values
    // (after 0xED) are accepted, since the encoder writes each surrogate on its own.
    if (lead == 0xE0 && p[1] < 0xA0) QV_DSC_THROW(InvalidSequence);
    const unsigned unit = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    p += 3;
    return static_cast<tWideChar>(unit);
}

std::size_t encodedLength(tWideChar unit) noexcept
{
    if (unit < 0x80) return 1;
    if (unit < 0x800) return 2;
    return 3;
}

const unsigned char* asBytes(const char* text) noexcept
{
    return reinterpret_cast<const unsigned char*>(text);
}

template <typename Unit> void checkOutputRange(const Unit* outBegin, const Unit* outEnd)
{
    if (outBegin == nullptr || std::less<const Unit*>()(outEnd, outBegin))
        QV_DSC_THROW(InvalidArgument);
}

} // namespace

std::size_t cutAtSequenceStart(const char* text, std::size_t length, std::size_t limit) noexcept
{
    if (length <= limit) return length;
    // text[limit] is the first byte left out. When it continues a sequence, the cut moves back to
    // that sequence's lead byte, at most three bytes back since no sequence is longer than four.
    std::size_t cut = limit;
    for (int step = 0; step < 3 && cut > 0 && isContinuation(asBytes(text)[cut]); ++step)
        --cut;
    return cut;
}

std::size_t countUtf16Units(const char* begin, const char* end)
{
    std::size_t units = 0;
    for (const unsigned char* p = asBytes(begin); p < asBytes(end); ++units)
        readUnit(p, asBytes(end));
    return units;
}

std::size_t countUtf8Bytes(const tWideChar* begin, const tWideChar* end) noexcept
{
    std::size_t bytes = 0;
    for (const tWideChar* p = begin; p < end; ++p)
        bytes += encodedLength(*p);
    return bytes;
}

tWideChar* decodeUtf8(const char* begin, const char* end, tWideChar* outBegin, tWideChar* outEnd)
{
    checkOutputRange(outBegin, outEnd);
    tWideChar* out = outBegin;
    for (const unsigned char* p = asBytes(begin); p < asBytes(end);) {
        if (out == outEnd) QV_DSC_THROW(BufferOverflow);
        *out++ = readUnit(p, asBytes(end));
    }
    return out;
}

char* encodeUtf8(const tWideChar* begin, const tWideChar* end, char* outBegin, char* outEnd)
{
    checkOutputRange(outBegin, outEnd);
    char* out = outBegin;
    for (const tWideChar* p = begin; p < end; ++p) {
        const unsigned unit = *p;
        const std::size_t length = encodedLength(*p);
        if (static_cast<std::size_t>(outEnd - out) < length) QV_DSC_THROW(BufferOverflow);
        if (length == 1) {
            *out++ = static_cast<char>(unit);
        } else if (length == 2) {
            *out++ = static_cast<char>(0xC0 | unit >> 6);
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | unit >> 12);
            *out++ = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

void Utf8ToWide(const char* text, std::size_t length, tWideString& out)
{
    if (length == 0) {
        out.clear();
        return;
    }
    if (text == nullptr) QV_DSC_THROW(InvalidArgument);
    const char* end = text + cutAtSequenceStart(text, length, kMaxUtf8Length);
    // Counting first checks the whole input, so a rejected text leaves out as it was.
    const std::size_t units = countUtf16Units(text, end);
    out.resize(units);
    decodeUtf8(text, end, out.data(), out.data() + units);
}

void WideToUtf8(const tWideChar* text, std::size_t length, std::string& out)
{
    if (length == 0) {
        out.clear();
        return;
    }
    if (text == nullptr) QV_DSC_THROW(InvalidArgument);
    const tWideChar* end = text + length;
    const std::size_t bytes = countUtf8Bytes(text, end);
    out.resize(bytes);
    encodeUtf8(text, end, out.data(), out.data() + bytes);
}

std::string toUtf8(const tWideChar* text)
{
    if (text == nullptr) return {};
    return toUtf8(std::basic_string_view<tWideChar>(text, wideLength(text)));
}

std::string toUtf8(std::basic_string_view<tWideChar> text)
{
    std::string out;
    WideToUtf8(text.data(), text.size(), out);
    return out;
}

tWideString toWide(std::string_view text)
{
    tWideString out;
    Utf8ToWide(text.data(), text.size(), out);
    return out;
}

} // namespace qv::dsc
