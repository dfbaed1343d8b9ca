#include "qv/dsc/abs_time.h"

#include "qv/dsc/exception.h"
#include "qvplat/quarks/local_time.h"

#include <limits>

namespace qv::dsc {

namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

__extension__ typedef unsigned __int128 tUint128;

constexpr uint64_t kHalf = uint64_t(1) << 63; // half a second in 2^-64 units
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr int64_t kMinSeconds = std::numeric_limits<int64_t>::min();
constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max();

// Whether a value in 2^-64 units, whole part whole and remainder rest, rounds up to whole + 1 when
// rounded to the nearest unit with an exact half going to the even one.
bool roundsUp(uint64_t whole, uint64_t rest) noexcept
{
    return rest > kHalf || (rest == kHalf && (whole & 1) != 0);
}

// Whole seconds since 1904 of the 128-bit value seconds + fraction / 2^64; false when they do not
// fit in 64 bits.
bool wholeSeconds(const AbsTime& time, bool nearest, int64_t& out) noexcept
{
    out = time.seconds;
    if (nearest && roundsUp(static_cast<uint64_t>(time.seconds), time.fraction)) {
        if (out == kMaxSeconds) return false;
        ++out;
    }
    return true;
}

// 100-ns ticks since 1601-01-01 UTC of whole seconds since 1904; false when the count does not fit
// in the 64 bits of a file time.
bool ticksSince1601(int64_t seconds, uint64_t& out) noexcept
{
    if (seconds < -kSecondsFrom1601To1904) return false;
    // Unsigned, since the sum may exceed the signed range; it is never negative here.
    const uint64_t since1601 =
        static_cast<uint64_t>(seconds) + static_cast<uint64_t>(kSecondsFrom1601To1904);
    const tUint128 ticks = tUint128(since1601) * kTicksPerSecond;
    if (ticks > std::numeric_limits<uint64_t>::max()) return false;
    out = static_cast<uint64_t>(ticks);
    return true;
}

bool isLeapYear(unsigned year) noexcept
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The calendar time of the system calendar's fields; the calendar shows no year beyond 9999.
std::tm calendarOf(const quarks::tSystemTime& time)
{
    static constexpr int kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                                 181, 212, 243, 273, 304, 334};
    if (time.year > 9999 || time.month < 1 || time.month > 12) QV_DSC_THROW(OutOfRange);
    std::tm out{};
    out.tm_sec = time.second;
    out.tm_min = time.minute;
    out.tm_hour = time.hour;
    out.tm_mday = time.day;
    out.tm_mon = time.month - 1;
    out.tm_year = time.year - 1900;
    out.tm_wday = time.dayOfWeek;
    out.tm_yday = kDaysBeforeMonth[time.month - 1] + time.day - 1 +
                  (time.month > 2 && isLeapYear(time.year) ? 1 : 0);
    out.tm_isdst = -1;
    return out;
}

} // namespace

std::tm AbsTimeToLocalTime(const AbsTime& time, bool nearest)
{
    // Rounded once, before either road is taken, so that both show the same second.
    int64_t seconds = 0;
    if (!wholeSeconds(time, nearest, seconds)) QV_DSC_THROW(OutOfRange);
    if (seconds >= kMinSeconds + kSecondsFrom1904To1970) {
        std::tm calendar{};
        if (quarks::localTime64(seconds - kSecondsFrom1904To1970, calendar)) return calendar;
    }
    // The C library refuses the value (the Windows one takes nothing before 1970 or after 3000):
    // the system calendar covers 1601 to 9999.
    uint64_t ticks = 0;
    quarks::tSystemTime local{};
    if (!ticksSince1601(seconds, ticks) || !quarks::fileTimeToLocalSystemTime(ticks, local))
        QV_DSC_THROW(OutOfRange);
    return calendarOf(local);
}

AbsTime LocalDateTimeToAbsTime(const std::tm& calendar)
{
    std::tm copy = calendar;
    const int64_t seconds = quarks::makeTime64(copy);
    // -1 is the C library's failure; 0 and below are at or before the 1970 epoch.
    if (seconds < 1 || seconds > kMaxSeconds - kSecondsFrom1904To1970) QV_DSC_THROW(OutOfRange);
    return AbsTime{0, seconds + kSecondsFrom1904To1970};
}

} // namespace qv::dsc
