// A tool's manual page (roff, man(7) macros), written from the same manual as its --help.
#pragma once

#include "tool_manual.h"

#include <string>

namespace qvtool {

// version is what the page's footer names, such as "qvkylcfe 26.3".
std::string manPage(const tToolText& tool, const std::string& version);

} // namespace qvtool
