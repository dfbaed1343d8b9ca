// kylpkg inspect's report for people: every header value, every block, the walk's end and the
// verdict, one fact a line.
#pragma once

#include "inspection.h"

#include <ostream>

namespace kylpkg {

void writeInspectionText(const tInspection& inspection, std::ostream& out);

} // namespace kylpkg
