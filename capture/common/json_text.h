// The pieces of JSON text a capture line is made of, appended to a line being composed: strings
// escaped, texts that may not be UTF-8, bytes in hexadecimal, seconds from nanoseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvkylcap {

// Whether the bytes are UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isUtf8(std::string_view bytes) noexcept;

// A JSON string of UTF-8 bytes: the quote, the backslash and the control characters escaped.
void appendJsonString(std::string& line, std::string_view utf8);

// A text as a capture holds it: a JSON string when its bytes are UTF-8 and hold no NUL,
// otherwise {"hex":"..."}.
void appendText(std::string& line, std::string_view bytes);

// The bytes as lowercase hexadecimal digits, two per byte, without quotes.
void appendHexDigits(std::string& line, const void* bytes, std::size_t length);

// A number of seconds with six decimals (microseconds), from nanoseconds.
void appendSeconds(std::string& line, uint64_t nanoseconds);

} // namespace qvkylcap
