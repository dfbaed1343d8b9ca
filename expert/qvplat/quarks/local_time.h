// Local calendar time: the C library's 64-bit conversions and the system calendar.
#pragma once

#include <cstdint>
#include <ctime>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

// The system calendar's broken-down time (SYSTEMTIME's fields).
struct tSystemTime {
    uint16_t year;
    uint16_t month; // 1 to 12
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// _localtime64_s: local calendar time of seconds since 1970-01-01 UTC; false when the C library
// refuses the value.
bool localTime64(int64_t secondsSince1970, std::tm& out) noexcept;

// _mktime64: seconds since 1970-01-01 UTC of a local calendar time (the copy may be normalised);
// -1 when the C library cannot represent it.
int64_t makeTime64(std::tm& calendar) noexcept;

// FileTimeToLocalFileTime then FileTimeToSystemTime: local calendar time of 100-ns ticks since
// 1601-01-01 UTC; false when either step fails.
bool fileTimeToLocalSystemTime(uint64_t ticksSince1601, tSystemTime& out) noexcept;

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
