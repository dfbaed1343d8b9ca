// The exit codes of kylpkg: the table it shares with kylcfg.
#pragma once

#include "common/exit_codes.h"

namespace kylpkg {

using qvtool::eExitCode;
using enum qvtool::eExitCode;

} // namespace kylpkg
