/*
 * Checks the conversions between UTC timestamps and local calendar time in both directions. The
 * tests must hold in whatever zone the machine is set to, so the expected fields come from the
 * library's own conversion or do not depend on the zone. Each direction has its own answer for
 * what it cannot convert: all fields -1 one way, the zero timestamp the other.
 */
#include "confixcpp/propbag/local_date_time.h"

#include "qv/dsc/abs_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ctime>

namespace confixcpp {
namespace {

// Fractions count in units of 2^-64 second, so 2^63 is exactly half a second.
constexpr uint64_t kHalf = uint64_t(1) << 63;
constexpr int64_t kFrom1904To1970 = qv::dsc::kSecondsFrom1904To1970;
// 2024-06-15 12:34:56 UTC, away from any change of daylight saving time.
constexpr int64_t kSummer = int64_t(1718454896) + kFrom1904To1970;

bool isNoTime(const cxSysAttrDateTime& value)
{
    return value.year == -1 && value.month == -1 && value.day == -1 && value.hour == -1 &&
           value.minute == -1 && value.second == -1;
}

TEST(LocalDateTimeTest, FieldsAreTheFullYearAndTheMonthFromOne)
{
    const std::tm expected = qv::dsc::AbsTimeToLocalTime({0, kSummer}, true);
    const cxSysAttrDateTime local = localDateTimeOf({0, kSummer});
    EXPECT_EQ(local.year, expected.tm_year + 1900);
    EXPECT_EQ(local.month, expected.tm_mon + 1);
    EXPECT_EQ(local.day, expected.tm_mday);
    EXPECT_EQ(local.hour, expected.tm_hour);
    EXPECT_EQ(local.minute, expected.tm_min);
    EXPECT_EQ(local.second, expected.tm_sec);
}

TEST(LocalDateTimeTest, FractionsRoundToTheNearestSecondAndTiesToTheEvenOne)
{
    struct Case {
        uint64_t fraction;
        int64_t seconds;
        int expectedSecond; // 12:34:56 is even
    };
    // 56.5 is a tie and goes down to the even 56, and anything above it goes to 57. 55.5 is a tie
    // as well and goes up to 56, while just below it stays at 55.
    const Case cases[] = {{kHalf, kSummer, 56},
                          {kHalf + 1, kSummer, 57},
                          {kHalf, kSummer - 1, 56},
                          {kHalf - 1, kSummer - 1, 55}};
    for (const Case& c : cases) {
        EXPECT_EQ(localDateTimeOf({c.fraction, c.seconds}).second, c.expectedSecond)
            << c.seconds << " + " << c.fraction;
    }
}

TEST(LocalDateTimeTest, TimesTheCalendarCannotShowAreNoTime)
{
    // A year that the C library shows but that does not fit in a 32-bit full year.
    const int64_t hugeYears = int64_t(INT_MAX) - 1000 + 1900 - 1970;
    // In the last case tm_year is about INT_MAX - 1000 and still fits, but adding 1900 for the
    // full year passes INT_MAX by about 900.
    const cxSysAttrTimestampUTC cases[] = {
        {0, 0}, {0, INT64_MAX}, {0, INT64_MIN}, {0, hugeYears * 31556952 + kFrom1904To1970}};
    for (const cxSysAttrTimestampUTC& time : cases) {
        EXPECT_TRUE(isNoTime(localDateTimeOf(time))) << time.seconds;
    }
}

TEST(LocalDateTimeTest, TheWayBackLosesOnlyTheFraction)
{
    // A fraction just under half rounds down, so the whole seconds must come back unchanged.
    const cxSysAttrTimestampUTC back = timestampOf(localDateTimeOf({kHalf - 1, kSummer}));
    EXPECT_EQ(back.fraction, 0u);
    EXPECT_EQ(back.seconds, kSummer);
}

TEST(LocalDateTimeTest, CalendarTimesWithoutATimestampGiveTheZeroTimestamp)
{
    // The first two stop at the limit on the year. In the last, month - 1 would overflow an int,
    // so it is worked out in 64 bits and refused.
    const cxSysAttrDateTime cases[] = {
        kNoDateTime,
        {1903, 12, 31, 23, 59, 59},
        {1904, 1, 2, 0, 0, 0},    // before 1970: the C library gives no time to count from
        {1970, 1, 1, 0, 0, 0},    // at or before the 1970 epoch in most zones
        {INT_MAX, 1, 1, 0, 0, 0}, // beyond what the C library represents
        {2024, INT_MIN, 1, 0, 0, 0}};
    for (const cxSysAttrDateTime& local : cases) {
        const cxSysAttrTimestampUTC time = timestampOf(local);
        EXPECT_EQ(time.fraction, 0u) << local.year << "-" << local.month;
        EXPECT_EQ(time.seconds, 0) << local.year << "-" << local.month;
    }
}

} // namespace
} // namespace confixcpp
