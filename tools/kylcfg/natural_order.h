// Names in the order people count: KX16-2 before KX16-10.
#pragma once

#include <string_view>

namespace kylcfg {

// Whether a comes before b: runs of digits compare by their value (a shorter run of leading
// zeros first when the values are equal), everything else byte by byte.
bool naturallyBefore(std::string_view a, std::string_view b) noexcept;

} // namespace kylcfg
