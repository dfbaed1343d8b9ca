// A tool's --help, written from its manual: the tool's own, and each command's, with the global
// options, the exit codes and the environment in both.
#pragma once

#include "tool_manual.h"

#include <string>

namespace qvtool {

// The longest line help writes.
inline constexpr std::size_t kHelpWidth = 79;

std::string toolHelp(const tToolText& tool);
std::string commandHelp(const tToolText& tool, const tCommandText& command);

// Text wrapped at width after indent columns, the first line starting at column first (the
// caller has already written that much); lines end in '\n'.
std::string wrapped(const std::string& text, std::size_t indent, std::size_t first,
                    std::size_t width = kHelpWidth);

} // namespace qvtool
