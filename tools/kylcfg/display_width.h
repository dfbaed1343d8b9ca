// How many columns of a terminal a text takes: UTF-8 decoded, East Asian wide and full-width
// characters two columns, combining marks and other zero-width characters none.
#pragma once

#include <cstddef>
#include <string_view>

namespace kylcfg {

// Columns of one code point: 0, 1 or 2 (a control character counts 0).
int codePointWidth(char32_t point) noexcept;

// Columns of UTF-8 text; a byte that does not decode counts as one column (U+FFFD).
std::size_t displayWidth(std::string_view utf8) noexcept;

} // namespace kylcfg
