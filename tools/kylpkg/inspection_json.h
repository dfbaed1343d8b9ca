// kylpkg inspect --json: the same findings as one JSON object, for scripts.
#pragma once

#include "inspection.h"

#include <ostream>

namespace kylpkg {

void writeInspectionJson(const tInspection& inspection, std::ostream& out);

} // namespace kylpkg
