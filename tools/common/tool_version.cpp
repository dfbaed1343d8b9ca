/*
 * Returns QV_TOOL_VERSION, which the build has to define as a string.
 */
#include "tool_version.h"

namespace qvtool {

const char* toolVersion() noexcept
{
    return QV_TOOL_VERSION;
}

} // namespace qvtool
