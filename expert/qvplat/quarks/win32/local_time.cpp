/*
 * Converts between counted times and local calendar fields with the C runtime and Win32.
 */
#include "qvplat/quarks/local_time.h"

#include <windows.h>

#include <time.h>

namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks {

bool localTime64(int64_t secondsSince1970, std::tm& out) noexcept
{
    const __time64_t seconds = secondsSince1970;
    return _localtime64_s(&out, &seconds) == 0;
}

// Reads the fields as local time and also normalises them in place, so the caller's calendar may
// change; a time that cannot be represented gives -1.
int64_t makeTime64(std::tm& calendar) noexcept
{
    return _mktime64(&calendar);
}

bool fileTimeToLocalSystemTime(uint64_t ticksSince1601, tSystemTime& out) noexcept
{
    FILETIME universal;
    // FILETIME holds the 64-bit count as two 32-bit halves, low and high.
    universal.dwLowDateTime = static_cast<DWORD>(ticksSince1601);
    universal.dwHighDateTime = static_cast<DWORD>(ticksSince1601 >> 32);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&universal, &local)) return false;
    SYSTEMTIME calendar;
    if (!FileTimeToSystemTime(&local, &calendar)) return false;
    // Reached only after both conversions succeeded, so a failure leaves out untouched.
    out.year = calendar.wYear;
    out.month = calendar.wMonth;
    out.dayOfWeek = calendar.wDayOfWeek;
    out.day = calendar.wDay;
    out.hour = calendar.wHour;
    out.minute = calendar.wMinute;
    out.second = calendar.wSecond;
    out.milliseconds = calendar.wMilliseconds;
    return true;
}

} // namespace nQvKylConfixExpert_15_0::nQVPLAT000::quarks
