// Cutting UTF-8 text to a byte limit without splitting a character, for names that platforms
// store in fixed-size buffers.
#pragma once

#include <cstddef>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// The length of the longest beginning of text[0, length) that has at most limit bytes and does
// not end inside a multi-byte sequence. Bytes that belong to no valid sequence count as one
// character each.
std::size_t utf8PrefixLength(const char* text, std::size_t length, std::size_t limit) noexcept;

// Copies the longest such beginning of the NUL-terminated text into buffer (size bytes, NUL
// included); nothing when size is 0. Answers the number of bytes copied before the NUL.
std::size_t copyUtf8Prefix(const char* text, char* buffer, std::size_t size) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
