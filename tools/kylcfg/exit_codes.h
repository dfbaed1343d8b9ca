// The exit codes of kylcfg: the table it shares with kylpkg.
#pragma once

#include "common/exit_codes.h"

namespace kylcfg {

using qvtool::eExitCode;
using enum qvtool::eExitCode;

} // namespace kylcfg
