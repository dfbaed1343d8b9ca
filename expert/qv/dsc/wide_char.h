// The wide character and wide string of qv::dsc: the platform's UTF-16 host character.
#pragma once

#include "qvplat/quarks/wide_char.h"

#include <cstddef>
#include <string>

namespace qv::dsc {

using tWideChar = nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tWideChar;
using tWideString = nQvKylConfixExpert_15_0::nQVPLAT000::quarks::tWideString;

// Number of units before the terminating NUL (wcslen for the host character).
inline std::size_t wideLength(const tWideChar* text) noexcept
{
    return std::char_traits<tWideChar>::length(text);
}

} // namespace qv::dsc
