// kylcfg's manual: the commands, arguments and options that its command line takes and its help,
// manual page and bash completion describe.
#pragma once

#include "common/tool_manual.h"

namespace kylcfg {

const qvtool::tToolText& kylcfgManual();

} // namespace kylcfg
