// The system's own words for one of its error codes (errno on POSIX, GetLastError on Windows),
// without the full stop and line end Windows puts after them.
#pragma once

#include <string>

namespace qvtool::platform {

std::string systemErrorText(unsigned long code);

} // namespace qvtool::platform
