// A tool's bash completion, written from the same manual as its --help: commands, options, the
// words an option takes, files, and item names (asked of the tool itself with
// 'TOOL list --names').
#pragma once

#include "tool_manual.h"

#include <string>

namespace qvtool {

std::string bashCompletion(const tToolText& tool);

} // namespace qvtool
