/*
 * Takes the text for an errno value from the C library.
 */
#include "platform/system_error_text.h"

#include <cstring>

namespace qvtool::platform {

std::string systemErrorText(unsigned long code)
{
    return std::strerror(static_cast<int>(code));
}

} // namespace qvtool::platform
