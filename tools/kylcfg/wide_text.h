// Text between kylcfg (UTF-8) and the host contract (UTF-16, wchar_t on Windows and char16_t
// elsewhere).
#pragma once

#include <qvkylcfe/cxbase.h>

#include <string>
#include <string_view>

namespace kylcfg {

using tWideText = std::basic_string<OLECHAR>;

// The UTF-16 form of UTF-8 text; a byte sequence that is not UTF-8 becomes U+FFFD.
tWideText toWide(const std::string& utf8);

// The UTF-8 form of count UTF-16 units; a lone surrogate becomes U+FFFD.
std::string toUtf8(const OLECHAR* units, std::size_t count);

// A BSTR's text (the empty text for null).
std::string bstrText(BSTR text);

// Decodes the code point at text[at], moving at past it; malformed input gives U+FFFD and moves
// one byte on.
char32_t nextCodePoint(std::string_view text, std::size_t& at) noexcept;

// Whether text is well-formed UTF-8.
bool isUtf8(const std::string& text);

} // namespace kylcfg
