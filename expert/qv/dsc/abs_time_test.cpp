#include "qv/dsc/abs_time.h"

#include "qv/dsc/exception.h"
#include "qvplat/quarks/local_time.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace qv::dsc {
namespace {

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

constexpr uint64_t kHalf = uint64_t(1) << 63;

// The platform's own local time of seconds since 1970, to compare with.
std::tm platformLocalTime(int64_t secondsSince1970)
{
    std::tm out{};
    EXPECT_TRUE(quarks::localTime64(secondsSince1970, out)) << secondsSince1970;
    return out;
}

void expectSameCalendar(const std::tm& actual, const std::tm& expected, int64_t seconds)
{
    EXPECT_EQ(actual.tm_sec, expected.tm_sec) << seconds;
    EXPECT_EQ(actual.tm_min, expected.tm_min) << seconds;
    EXPECT_EQ(actual.tm_hour, expected.tm_hour) << seconds;
    EXPECT_EQ(actual.tm_mday, expected.tm_mday) << seconds;
    EXPECT_EQ(actual.tm_mon, expected.tm_mon) << seconds;
    EXPECT_EQ(actual.tm_year, expected.tm_year) << seconds;
    EXPECT_EQ(actual.tm_wday, expected.tm_wday) << seconds;
    EXPECT_EQ(actual.tm_yday, expected.tm_yday) << seconds;
    EXPECT_EQ(actual.tm_isdst, expected.tm_isdst) << seconds;
}

bool isLeap(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int64_t year, int month)
{
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kLengths[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
}

// Day of the year (0 for 1 January) counted month by month.
int dayOfYear(int64_t year, int month, int day)
{
    int days = day - 1;
    for (int m = 1; m < month; ++m)
        days += daysInMonth(year, m);
    return days;
}

// Days from 1970-01-01 to a date, counted year by year.
int64_t daysSince1970(int64_t year, int month, int day)
{
    int64_t days = dayOfYear(year, month, day);
    for (int64_t y = 1970; y < year; ++y)
        days += isLeap(y) ? 366 : 365;
    for (int64_t y = year; y < 1970; ++y)
        days -= isLeap(y) ? 366 : 365;
    return days;
}

TEST(AbsTime, IsTheSixteenByteTimestampLayout)
{
    EXPECT_EQ(offsetof(AbsTime, fraction), 0u);
    EXPECT_EQ(offsetof(AbsTime, seconds), 8u);
}

TEST(AbsTime, EpochsMatchTheCalendar)
{
    const int64_t days1904 = daysSince1970(1904, 1, 1);
    EXPECT_EQ(kSecondsFrom1904To1970, -days1904 * 86400);
    EXPECT_EQ(kSecondsFrom1601To1904, (days1904 - daysSince1970(1601, 1, 1)) * 86400);
    EXPECT_EQ(kSecondsFrom0001To1904, (days1904 - daysSince1970(1, 1, 1)) * 86400);
}

TEST(AbsTimeToLocalTime, RoundsTheFractionHalfToEven)
{
    struct Case {
        uint64_t fraction;
        int64_t secondsSince1970; // of the absolute time
        bool nearest;
        int64_t expected; // seconds since 1970 of the calendar time
    };
    const Case cases[] = {
        {kHalf, 0, true, 0},       // a tie goes to the even second
        {kHalf + 1, 0, true, 1},   //
        {kHalf - 1, 0, true, 0},   //
        {kHalf, 1, true, 2},       // up from an odd second
        {kHalf, -1, true, 0},      //
        {UINT64_MAX, 0, true, 1},  //
        {UINT64_MAX, 0, false, 0}, // without nearest the fraction is dropped
        {0, 86400 * 365, true, 86400 * 365},
        {kHalf + 1, 1700000000, false, 1700000000},
    };
    for (const Case& c : cases) {
        const AbsTime time{c.fraction, c.secondsSince1970 + kSecondsFrom1904To1970};
        expectSameCalendar(AbsTimeToLocalTime(time, c.nearest), platformLocalTime(c.expected),
                           c.secondsSince1970);
    }
}

// Whichever road the conversion takes (the Windows C library refuses times before 1970 and after
// 3000, and the system calendar then answers), the calendar time is a consistent local date
// within a day of the UTC instant.
TEST(AbsTimeToLocalTime, GivesConsistentCalendarsFrom1601To9999)
{
    struct Utc {
        int64_t year;
        int month, day, hour, minute, second;
    };
    const Utc instants[] = {
        {1601, 1, 2, 12, 0, 0},   {1900, 2, 28, 12, 0, 0},    {1900, 3, 1, 12, 0, 0},
        {1904, 1, 1, 0, 0, 0},    {1904, 2, 29, 12, 0, 0},    {1904, 12, 31, 12, 0, 0},
        {1950, 6, 15, 12, 30, 5}, {1969, 12, 31, 23, 59, 59}, {2000, 3, 1, 12, 0, 0},
        {2024, 12, 31, 12, 0, 0}, {2100, 3, 1, 12, 0, 0},     {3001, 7, 1, 12, 0, 0},
        {9999, 12, 30, 12, 0, 0},
    };
    for (const Utc& utc : instants) {
        const int64_t seconds = daysSince1970(utc.year, utc.month, utc.day) * 86400 +
                                utc.hour * 3600 + utc.minute * 60 + utc.second;
        const std::tm local = AbsTimeToLocalTime({0, seconds + kSecondsFrom1904To1970}, true);

        const int64_t year = int64_t(local.tm_year) + 1900;
        const int month = local.tm_mon + 1;
        ASSERT_GE(month, 1) << utc.year;
        ASSERT_LE(month, 12) << utc.year;
        ASSERT_GE(local.tm_mday, 1) << utc.year;
        ASSERT_LE(local.tm_mday, daysInMonth(year, month)) << utc.year;
        EXPECT_EQ(local.tm_yday, dayOfYear(year, month, local.tm_mday)) << utc.year;
        const int64_t days = daysSince1970(year, month, local.tm_mday);
        EXPECT_EQ(local.tm_wday, ((days + 4) % 7 + 7) % 7) << utc.year; // 1970-01-01: Thursday
        const int64_t localSeconds =
            days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        EXPECT_LE(localSeconds - seconds, 15 * 3600) << utc.year;
        EXPECT_GE(localSeconds - seconds, -15 * 3600) << utc.year;
    }
}

// Before 1970 and after 3000 the C library refuses the time and the system calendar answers. The
// time is rounded to whole seconds first there too, so both roads give the same second for the
// same fraction.
TEST(AbsTimeToLocalTime, TheSystemCalendarRoundsLikeTheCLibrary)
{
    struct Case {
        uint64_t fraction;
        int64_t wholeSecond; // 0 or 1: which second of the pair (even, odd) the time lies in
        bool nearest;
        int64_t expected; // 0, 1 or 2: the second shown, counted from the pair's even second
    };
    const Case cases[] = {
        {kHalf, 0, true, 0},                // a tie goes to the even second
        {kHalf, 1, true, 2},                //
        {kHalf + 1, 0, true, 1},            //
        {kHalf - 1, 0, true, 0},            //
        {UINT64_MAX / 10 * 7, 0, true, 1},  // seven tenths: the next second
        {UINT64_MAX / 10 * 7, 0, false, 0}, // without nearest the fraction is dropped
        {UINT64_MAX, 0, false, 0},          // even within half a tick of the next second
        {UINT64_MAX - (uint64_t(1) << 40), 1, true, 2},
    };
    // An even second in 1950, one in 3001 and, for comparison, one the C library takes.
    const int64_t evenSeconds[] = {kSecondsFrom1904To1970 - 20 * 365 * 86400 + 36,
                                   kSecondsFrom1904To1970 + daysSince1970(3001, 7, 1) * 86400 + 36,
                                   kSecondsFrom1904To1970 + 1700000000};
    for (const int64_t even : evenSeconds) {
        for (const Case& c : cases) {
            const std::tm shown = AbsTimeToLocalTime({c.fraction, even + c.wholeSecond}, c.nearest);
            expectSameCalendar(shown, AbsTimeToLocalTime({0, even + c.expected}, c.nearest), even);
        }
    }
    EXPECT_EQ(AbsTimeToLocalTime({0, evenSeconds[0]}, true).tm_isdst, -1);
}

TEST(AbsTimeToLocalTime, TimesNoCalendarCanShowAreOutOfRange)
{
    const AbsTime times[] = {
        {UINT64_MAX, INT64_MAX}, // rounding up leaves 64 bits
        {0, INT64_MAX},
        {0, INT64_MIN},
        {kHalf, INT64_MIN + 1},
        {0, -kSecondsFrom1601To1904 - 1}, // before the system calendar's 1601
        {0, kSecondsFrom1904To1970 + (daysSince1970(10000, 1, 2) * 86400)}, // year 10000
    };
    for (const AbsTime& time : times) {
        EXPECT_THROW(AbsTimeToLocalTime(time, true), exception::OutOfRange) << time.seconds;
        EXPECT_THROW(AbsTimeToLocalTime(time, false), exception::OutOfRange) << time.seconds;
    }
}

TEST(LocalDateTimeToAbsTime, GivesTheAbsoluteTimeOfLaterLocalTimes)
{
    EXPECT_EQ(LocalDateTimeToAbsTime(platformLocalTime(1)),
              (AbsTime{0, kSecondsFrom1904To1970 + 1}));

    const AbsTime summer{kHalf + 7, kSecondsFrom1904To1970 +
                                        1717245296}; // 2024-06-01 12:34:56 and a half and more
    std::tm local = AbsTimeToLocalTime(summer, true);
    EXPECT_EQ(LocalDateTimeToAbsTime(local), (AbsTime{0, summer.seconds + 1}));
    local.tm_isdst = -1; // the system decides; midday is never ambiguous
    EXPECT_EQ(LocalDateTimeToAbsTime(local), (AbsTime{0, summer.seconds + 1}));
}

TEST(LocalDateTimeToAbsTime, TimesAtOrBeforeTheEpochAreOutOfRange)
{
    EXPECT_THROW(LocalDateTimeToAbsTime(platformLocalTime(0)), exception::OutOfRange);
    const AbsTime before1970{0, kSecondsFrom1904To1970 - 86400};
    EXPECT_THROW(LocalDateTimeToAbsTime(AbsTimeToLocalTime(before1970, true)),
                 exception::OutOfRange);

    // Beyond the C library's range (it stops at year 3000).
    std::tm far{};
    far.tm_year = 3100 - 1900;
    far.tm_mday = 1;
    far.tm_isdst = -1;
    EXPECT_THROW(LocalDateTimeToAbsTime(far), exception::OutOfRange);
}

} // namespace
} // namespace qv::dsc
