// The rule every status buffer keeps, checked before anything trusts a buffer an outside writer
// may have filled.
#pragma once

#include "status.h"

#include <cstddef>
#include <optional>

namespace qverr {

// The letter in the last byte of every status buffer.
constexpr char kBufferEndMark = 'J';

// The length of the status's text when its buffer keeps the invariant (a NUL inside the buffer,
// only zero bytes after it and the end mark in the last byte), or nothing when the text is null
// or the buffer breaks the rule. Reads only text[0, capacity).
std::optional<std::size_t> checkedTextLength(const Status& status) noexcept;

// The length of text up to its NUL, reading at most limit bytes.
std::size_t boundedLength(const char* text, std::size_t limit) noexcept;

} // namespace qverr
