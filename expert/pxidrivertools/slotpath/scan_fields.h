// Scanners for single scanf-style fields, written out so that slot-path and version texts parse
// the same on every C runtime. Like scanf they skip leading white space, take an optional sign (a
// minus negates modulo the type's range) and never look past the text's NUL; unlike a full scanf
// they convert exactly one field.
#pragma once

#include <cstdint>

namespace nQvPxiDriverTools_1_0 {

// "%<width>X": at most width characters after the white space, counting the sign and a "0x"
// prefix, as hexadecimal. A "0x" with no digit after it within the width reads as 0. Answers
// whether a number was converted; position then stands after the characters consumed.
bool scanHexField(const char*& position, unsigned width, uint32_t& value) noexcept;

// "%<width>u": at most width characters after the white space, counting the sign, as decimal,
// kept to its low 32 bits. Answers whether a number was converted; position then stands after the
// characters consumed.
bool scanDecimalField(const char*& position, unsigned width, uint32_t& value) noexcept;

// "%hhu": a decimal number of any length, kept to its low 8 bits; a number too large for 64 bits
// reads as all ones, as strtoul does. Answers whether a number was converted; position then
// stands after its last digit.
bool scanDecimalByte(const char*& position, uint8_t& value) noexcept;

} // namespace nQvPxiDriverTools_1_0
