// What is wrong with a command line, in the tools' own sentences: the same words in kylcfg and
// kylpkg, with the nearest command or option where a word is a slip of one. CLI11's own texts
// never reach the person.
#pragma once

#include "tool_manual.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace qvtool {

// "'lst' is not a command; did you mean 'list'?", or the commands when none is near.
std::string notACommandText(const std::string& word, const std::vector<std::string>& commands);

// "'--frob' is not an option of kylcfg list; did you mean '--tree'?" (where is "kylcfg list").
std::string notAnOptionText(const std::string& word, const std::string& where,
                            const std::vector<std::string>& options);

// The sentence for a command line that CLI11 refused while parsing for root, whose chosen
// command (if any) is looked up in tool.
std::string commandLineFault(const CLI::ParseError& error, const CLI::App& root,
                             const tToolText& tool);

// The command named on the command line after root parsed it (or failed to), or null.
const CLI::App* chosenCommand(const CLI::App& root);

} // namespace qvtool
