/*
 * Turns a moment into local time text, either the time of day or a full ISO 8601 stamp. The moment
 * is split into whole seconds and milliseconds, and the platform call turns the seconds into
 * calendar fields. For the ISO form those same fields are read back as if they were UTC, and the
 * distance from the true seconds gives the offset.
 */
#include "local_time_text.h"

#include "platform/system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kylcfg {

namespace {

// Days from 1970-01-01 to a civil date (the proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // May 1 gives (153 * 2 + 2) / 5 + 1 - 1 = 61, the days of March and April.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// How far the local calendar time is ahead of UTC at the moment, in seconds.
int64_t offsetFromUtc(std::time_t moment, const std::tm& local)
{
    const int64_t localAsUtc =
        daysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
            86400 +
        local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return localAsUtc - static_cast<int64_t>(moment);
}

} // namespace

std::string localTimeText(std::chrono::system_clock::time_point moment, bool iso)
{
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the milliseconds from 0 to 999 before 1970 too: -0.25
    // s becomes -1 s and 750 ms.
    const auto whole = floor<seconds>(moment);
    const std::time_t secondsSinceEpoch = system_clock::to_time_t(whole);
    const int milliseconds =
        static_cast<int>(duration_cast<std::chrono::milliseconds>(moment - whole).count());
    std::tm local{};
    if (!platform::localTime(secondsSinceEpoch, local)) return "?";
    char text[64];
    if (!iso) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min,
                      local.tm_sec, milliseconds);
        return text;
    }
    // The sign is printed apart from the digits: -210 minutes gives '-', then 210 / 60 = 03 and
    // 210 % 60 = 30.
    const long offsetMinutes = static_cast<long>(offsetFromUtc(secondsSinceEpoch, local) / 60);
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, milliseconds, offsetMinutes < 0 ? '-' : '+',
                  std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return text;
}

} // namespace kylcfg
