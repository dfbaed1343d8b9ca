// Escaping of the keys and text values written into status texts.
#pragma once

#include <cstddef>
#include <string_view>

namespace qverr {

// Bytes the escaped form of text takes: backspace, tab, line feed, form feed and carriage return
// take two ("\b" ...), as do the double quote and the backslash; the other bytes below 0x20 and
// 0x7F take six ("\u0001"); every other byte, 0x80 and above included, is copied as it is.
std::size_t escapedLength(std::string_view text) noexcept;

// Writes the escaped form of text at out, exactly escapedLength(text) bytes with no terminator;
// answers the position after the last byte written.
char* writeEscaped(char* out, std::string_view text) noexcept;

} // namespace qverr
