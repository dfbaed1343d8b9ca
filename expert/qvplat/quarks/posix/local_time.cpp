#include "qvplat/quarks/local_time.h"

#include <time.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

namespace {

// The range of the Windows C library's 64-bit conversions, which refuse times before 1970 and
// after 3000-12-31 23:59:59 UTC; kept here so that callers meet the same limits on both systems.
constexpr int64_t kLatestSecond = 32535215999;

constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kSeconds1601To1970 = 11'644'473'600;

// Days in the cycles of the Gregorian calendar. Counting from 1601-01-01 each cycle ends with its
// longest part: the 400-year cycle with the century holding a leap year divisible by 400, each
// century and each four years with its leap year.
constexpr int64_t kDaysPer400Years = 146'097;
constexpr int64_t kDaysPer100Years = 36'524;
constexpr int64_t kDaysPer4Years = 1'461;
constexpr int64_t kDaysPerYear = 365;

bool isLeapYear(int64_t year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The calendar date of a day counted from 1601-01-01 (day 0, a Monday).
void setDate(int64_t days, tSystemTime& out) noexcept
{
    out.dayOfWeek = static_cast<uint16_t>((days + 1) % 7);
    int64_t rest = days;
    const int64_t cycles = rest / kDaysPer400Years;
    rest %= kDaysPer400Years;
    const int64_t centuries = rest / kDaysPer100Years < 3 ? rest / kDaysPer100Years : 3;
    rest -= centuries * kDaysPer100Years;
    const int64_t quads = rest / kDaysPer4Years;
    rest -= quads * kDaysPer4Years;
    const int64_t years = rest / kDaysPerYear < 3 ? rest / kDaysPerYear : 3;
    rest -= years * kDaysPerYear;

    const int64_t year = 1601 + 400 * cycles + 100 * centuries + 4 * quads + years;
    int monthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (isLeapYear(year)) monthLengths[1] = 29;
    int month = 0;
    while (rest >= monthLengths[month]) {
        rest -= monthLengths[month];
        ++month;
    }
    out.year = static_cast<uint16_t>(year);
    out.month = static_cast<uint16_t>(month + 1);
    out.day = static_cast<uint16_t>(rest + 1);
}

} // namespace

bool localTime64(int64_t secondsSince1970, std::tm& out) noexcept
{
    if (secondsSince1970 < 0 || secondsSince1970 > kLatestSecond) return false;
    const time_t seconds = secondsSince1970;
    return localtime_r(&seconds, &out) != nullptr;
}

int64_t makeTime64(std::tm& calendar) noexcept
{
    const time_t seconds = mktime(&calendar);
    if (seconds < 0 || seconds > kLatestSecond) return -1;
    return seconds;
}

bool fileTimeToLocalSystemTime(uint64_t ticksSince1601, tSystemTime& out) noexcept
{
    // File times with the top bit set are not valid, as on Windows.
    if (ticksSince1601 > uint64_t(INT64_MAX)) return false;
    const auto ticks = static_cast<int64_t>(ticksSince1601);

    // The local offset in force at that instant.
    const time_t seconds = ticks / kTicksPerSecond - kSeconds1601To1970;
    std::tm calendar{};
    if (localtime_r(&seconds, &calendar) == nullptr) return false;
    const int64_t offsetTicks = int64_t(calendar.tm_gmtoff) * kTicksPerSecond;
    if (offsetTicks < 0 ? ticks < -offsetTicks : ticks > INT64_MAX - offsetTicks) return false;
    const int64_t local = ticks + offsetTicks;

    const int64_t localSeconds = local / kTicksPerSecond;
    const int64_t secondOfDay = localSeconds % kSecondsPerDay;
    setDate(localSeconds / kSecondsPerDay, out);
    out.hour = static_cast<uint16_t>(secondOfDay / 3600);
    out.minute = static_cast<uint16_t>(secondOfDay / 60 % 60);
    out.second = static_cast<uint16_t>(secondOfDay % 60);
    out.milliseconds = static_cast<uint16_t>(local / 10'000 % 1000);
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
