// Checks of the numbers given as options. Each refuses what it cannot take with a sentence that
// says what it wants, before CLI11 converts the text.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>

namespace kylcfg {

// The longest wait an option may ask for: a year.
inline constexpr double kMaxSeconds = 365.0 * 24 * 60 * 60;

// A whole number from least to most, decimal or hexadecimal (0x...), which it rewrites as
// decimal: give it to transform, not check, so that the option converts the rewritten text.
CLI::Validator wholeNumberCheck(uint32_t least, uint32_t most);

// A number of seconds above 0 and at most kMaxSeconds.
CLI::Validator secondsCheck();

} // namespace kylcfg
