// Moments as local time: 14:03:27.125 for a line of watch, ISO 8601 with the offset from UTC for
// JSON.
#pragma once

#include <chrono>
#include <string>

namespace kylcfg {

// iso false: the time of day with milliseconds; iso true: 2024-05-01T14:03:27.125+02:00.
std::string localTimeText(std::chrono::system_clock::time_point moment, bool iso);

} // namespace kylcfg
