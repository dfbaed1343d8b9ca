// Numbers as a person writes them on the command line: decimal, or hexadecimal after 0x.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kylcfg {

// The number the whole text spells (1234, 0x4D2); nullopt for anything else, a sign, blanks or a
// value beyond 32 bits included.
std::optional<uint32_t> parseNumber(std::string_view text);

// A number of seconds (0.5, 10, 1e3); nullopt for anything else, and for what is not finite.
std::optional<double> parseSeconds(std::string_view text);

} // namespace kylcfg
