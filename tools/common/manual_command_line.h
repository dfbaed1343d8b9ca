// A tool's command line made from its manual: a command with the manual's summary, which takes
// the tool's own options after its name as well as before it.
#pragma once

#include "tool_manual.h"

#include <CLI/CLI.hpp>

namespace qvtool {

inline CLI::App* addManualCommand(CLI::App& app, const tToolText& manual, const char* name)
{
    CLI::App* command = app.add_subcommand(name, manual.command(name).summary);
    command->fallthrough();
    return command;
}

} // namespace qvtool
