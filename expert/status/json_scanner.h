// Finds where new members go in a status text that an outside writer may have left malformed.
#pragma once

#include <cstddef>

namespace qverr {

// Containers nested deeper than this make a text malformed, so that no input can exhaust the
// scanner (it keeps one flag per open container, not a call per level).
constexpr std::size_t kMaxJsonDepth = 256;

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// The offset of the character closing the top-level object (or array) of text[0, length), or
// kNotFound when the text up to that character is not well formed. Blanks (space, tab, line feed,
// carriage return) may surround every token; nothing after the closing character is examined.
// Reads nothing outside text[0, length).
std::size_t findTopLevelClose(const char* text, std::size_t length) noexcept;

} // namespace qverr
