#include "confixcpp/propbag/local_date_time.h"

#include "qv/dsc/abs_time.h"
#include "qv/dsc/exception.h"

#include <cstdint>
#include <ctime>
#include <limits>

namespace confixcpp {

namespace {

constexpr int kTmYearBase = 1900;
constexpr int32_t kLastYearWithoutTime = 1903;

// value as an int, or false when it does not fit.
bool fitsInt(int64_t value, int& out) noexcept
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    out = static_cast<int>(value);
    return true;
}

bool isZero(const cxSysAttrTimestampUTC& timestamp) noexcept
{
    return timestamp.fraction == 0 && timestamp.seconds == 0;
}

} // namespace

cxSysAttrDateTime localDateTimeOf(const cxSysAttrTimestampUTC& timestamp)
{
    if (isZero(timestamp)) return kNoDateTime;
    std::tm calendar{};
    try {
        calendar = qv::dsc::AbsTimeToLocalTime({timestamp.fraction, timestamp.seconds}, true);
    } catch (const qv::dsc::exception::Exception&) {
        return kNoDateTime;
    }
    // The C library may show years far beyond what a 32-bit full year holds.
    int year = 0;
    if (!fitsInt(int64_t(calendar.tm_year) + kTmYearBase, year)) return kNoDateTime;
    return {
        year,           calendar.tm_mon + 1, calendar.tm_mday, calendar.tm_hour, calendar.tm_min,
        calendar.tm_sec};
}

cxSysAttrTimestampUTC timestampOf(const cxSysAttrDateTime& local)
{
    if (local.year <= kLastYearWithoutTime) return {0, 0};
    std::tm calendar{};
    // The fields come from another bag: keep the field arithmetic within int.
    if (!fitsInt(int64_t(local.year) - kTmYearBase, calendar.tm_year) ||
        !fitsInt(int64_t(local.month) - 1, calendar.tm_mon))
        return {0, 0};
    calendar.tm_mday = local.day;
    calendar.tm_hour = local.hour;
    calendar.tm_min = local.minute;
    calendar.tm_sec = local.second;
    calendar.tm_isdst = -1;
    try {
        const qv::dsc::AbsTime time = qv::dsc::LocalDateTimeToAbsTime(calendar);
        return {time.fraction, time.seconds};
    } catch (const qv::dsc::exception::Exception&) {
        return {0, 0};
    }
}

} // namespace confixcpp
