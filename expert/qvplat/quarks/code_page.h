// Conversions between a code page and UTF-16 with the semantics of MultiByteToWideChar and
// WideCharToMultiByte. On POSIX the ANSI code page is UTF-8.
#pragma once

#include "wide_char.h"

#include <cstdint>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

constexpr uint32_t kCodePageAnsi = 0;             // CP_ACP
constexpr uint32_t kCodePageUtf8 = 65001;         // CP_UTF8
constexpr uint32_t kMultiByteFailOnInvalid = 0x8; // MB_ERR_INVALID_CHARS
constexpr uint32_t kWideCharFailOnInvalid = 0x80; // WC_ERR_INVALID_CHARS
constexpr uint32_t kWin32ErrorInsufficientBuffer = 122;
constexpr uint32_t kWin32ErrorNoUnicodeTranslation = 1113;

// length -1: the text is NUL-terminated and the NUL is converted too. outCapacity 0: only the
// needed length is answered. Answers the number of units written (or needed); 0 on failure, with
// the Win32 error number in error.
int multiByteToWide(uint32_t codePage, uint32_t flags, const char* text, int length, tWideChar* out,
                    int outCapacity, uint32_t& error) noexcept;
int wideToMultiByte(uint32_t codePage, uint32_t flags, const tWideChar* text, int length, char* out,
                    int outCapacity, uint32_t& error) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
