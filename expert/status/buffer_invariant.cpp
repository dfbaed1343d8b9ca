/*
 * Measures text in a buffer without reading past the capacity or limit given, either demanding the
 * whole buffer layout or just looking for a NUL.
 */
#include "buffer_invariant.h"

#include <algorithm>
#include <cstring>

namespace qverr {

std::optional<std::size_t> checkedTextLength(const Status& status) noexcept
{
    if (status.text == nullptr || status.capacity < 2) return std::nullopt;
    const char* const end = status.text + status.capacity - 1;
    if (*end != kBufferEndMark) return std::nullopt;
    // With capacity 8 and the text "{}", the NUL is at 2, bytes 3 to 6 must be zero and byte 7 is
    // the mark.
    const char* const terminator =
        static_cast<const char*>(std::memchr(status.text, '\0', status.capacity - 1));
    if (terminator == nullptr) return std::nullopt;
    if (!std::all_of(terminator + 1, end, [](char c) { return c == '\0'; })) return std::nullopt;
    return static_cast<std::size_t>(terminator - status.text);
}

std::size_t boundedLength(const char* text, std::size_t limit) noexcept
{
    const void* terminator = std::memchr(text, '\0', limit);
    return terminator == nullptr ? limit : static_cast<const char*>(terminator) - text;
}

} // namespace qverr
