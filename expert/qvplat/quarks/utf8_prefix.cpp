#include "utf8_prefix.h"

#include <cstring>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

bool isContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

// The number of bytes a lead byte announces; 1 for bytes that cannot start a sequence.
std::size_t announcedLength(unsigned char lead) noexcept
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

} // namespace

std::size_t utf8PrefixLength(const char* text, std::size_t length, std::size_t limit) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t kept = 0;
    while (kept < length) {
        std::size_t step = announcedLength(bytes[kept]);
        // A sequence cut short by the end of the text or by a foreign byte is a lone byte.
        for (std::size_t i = 1; i < step; ++i) {
            if (kept + i >= length || !isContinuation(bytes[kept + i])) {
                step = 1;
                break;
            }
        }
        if (step > limit - kept) break;
        kept += step;
    }
    return kept;
}

std::size_t copyUtf8Prefix(const char* text, char* buffer, std::size_t size) noexcept
{
    if (size == 0) return 0;
    const std::size_t kept = utf8PrefixLength(text, std::strlen(text), size - 1);
    std::memcpy(buffer, text, kept);
    buffer[kept] = '\0';
    return kept;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
