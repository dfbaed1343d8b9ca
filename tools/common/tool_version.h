// The version of the tools, the project's own.
#pragma once

namespace qvtool {

// "26.3"
const char* toolVersion() noexcept;

} // namespace qvtool
