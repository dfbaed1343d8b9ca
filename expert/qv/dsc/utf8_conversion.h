// UTF-8 to and from UTF-16 under strict rules: Basic Multilingual Plane only, each UTF-16 unit
// converted on its own (a surrogate is a three-byte sequence of its own), minimal encodings only.
// Whatever a conversion accepts, the opposite conversion gives back unchanged.
#pragma once

#include "qv/dsc/wide_char.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::dsc {

// The most bytes one conversion reads; longer input is cut at the last sequence start at or
// before this limit.
inline constexpr std::size_t kMaxUtf8Length = 0xFFFFFFFF;

// Converts length bytes of UTF-8 into out. Throws exception::InvalidSequence for input outside
// the strict rules and exception::InvalidArgument for a null text with a length; out is left
// unchanged by a rejected input.
void Utf8ToWide(const char* text, std::size_t length, tWideString& out);

// Converts length UTF-16 units into UTF-8 in out. Throws exception::InvalidArgument for a null
// text with a length.
void WideToUtf8(const tWideChar* text, std::size_t length, std::string& out);

// The same conversions returning their result; a null text converts to an empty one.
std::string toUtf8(const tWideChar* text);
std::string toUtf8(std::basic_string_view<tWideChar> text);
tWideString toWide(std::string_view text);

// The steps the conversions above are made of, for callers that bring their own buffers.

// The length to convert of a text of length bytes when at most limit may be read: limit moved
// back to the start of the sequence it falls in, or length when that is no more than limit.
std::size_t cutAtSequenceStart(const char* text, std::size_t length, std::size_t limit) noexcept;

// Number of UTF-16 units the UTF-8 bytes [begin, end) decode to; throws exception::InvalidSequence.
std::size_t countUtf16Units(const char* begin, const char* end);

// Number of UTF-8 bytes the UTF-16 units [begin, end) encode to.
std::size_t countUtf8Bytes(const tWideChar* begin, const tWideChar* end) noexcept;

// Decodes [begin, end) into the output range [outBegin, outEnd) and answers the end of what was
// written. A null or reversed output range throws exception::InvalidArgument before anything is
// read; input left once the output is full throws exception::BufferOverflow; a sequence outside
// the rules throws exception::InvalidSequence.
tWideChar* decodeUtf8(const char* begin, const char* end, tWideChar* outBegin, tWideChar* outEnd);

// Encodes [begin, end) into [outBegin, outEnd) and answers the end of what was written, with the
// same output range checks as decodeUtf8.
char* encodeUtf8(const tWideChar* begin, const tWideChar* end, char* outBegin, char* outEnd);

} // namespace qv::dsc
