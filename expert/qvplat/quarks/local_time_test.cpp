#include "qvplat/quarks/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

constexpr int64_t kSeconds1601To1970 = 11644473600;
constexpr int64_t kLatestSecond = 32535215999; // 3000-12-31 23:59:59 UTC

// Instants across the range both C libraries convert, in seconds since 1970.
const int64_t kInstants[] = {
    0,             // the epoch
    86399,         // its first day's last second
    951825600,     // 2000-02-29 12:00 UTC, a leap day of a century divisible by 400
    1700000000,    // 2023
    2147483648,    // past the end of 32-bit time
    4107542400,    // 2100-03-01 UTC, after a century's February without a leap day
    kLatestSecond, // the last second converted
};

TEST(LocalTimeTest, LocalCalendarTimeConvertsBackToTheSameInstant)
{
    for (const int64_t instant : kInstants) {
        std::tm calendar{};
        ASSERT_TRUE(quarks::localTime64(instant, calendar)) << instant;
        std::tm copy = calendar;
        EXPECT_EQ(quarks::makeTime64(copy), instant) << instant;
    }
}

// (Where exactly after the year 3000 the conversions stop differs between C libraries.)
TEST(LocalTimeTest, TimesBefore1970AreRefused)
{
    std::tm calendar{};
    EXPECT_FALSE(quarks::localTime64(-1, calendar));

    std::tm before{};
    before.tm_year = 69; // 1969-06-01 noon, local time
    before.tm_mon = 5;
    before.tm_mday = 1;
    before.tm_hour = 12;
    before.tm_isdst = -1;
    EXPECT_EQ(quarks::makeTime64(before), -1);
}

TEST(LocalTimeTest, TheSystemCalendarAgreesWithTheCLibrary)
{
    // Windows converts every file time with the offset in force now, so an instant in the other
    // half of a daylight-saving year is an hour apart there; only instants with the same
    // daylight-saving state as now are compared.
    std::tm now{};
    ASSERT_TRUE(quarks::localTime64(int64_t(std::time(nullptr)), now));
    const int milliseconds[] = {0, 1, 999};
    int compared = 0;
    for (const int64_t instant : kInstants) {
        std::tm expected{};
        ASSERT_TRUE(quarks::localTime64(instant, expected));
        if (expected.tm_isdst != now.tm_isdst) continue;
        for (const int ms : milliseconds) {
            const uint64_t ticks =
                uint64_t(instant + kSeconds1601To1970) * 10000000u + uint64_t(ms) * 10000u;
            quarks::tSystemTime calendar{};
            ASSERT_TRUE(quarks::fileTimeToLocalSystemTime(ticks, calendar)) << instant;
            EXPECT_EQ(calendar.year, expected.tm_year + 1900) << instant;
            EXPECT_EQ(calendar.month, expected.tm_mon + 1) << instant;
            EXPECT_EQ(calendar.day, expected.tm_mday) << instant;
            EXPECT_EQ(calendar.dayOfWeek, expected.tm_wday) << instant;
            EXPECT_EQ(calendar.hour, expected.tm_hour) << instant;
            EXPECT_EQ(calendar.minute, expected.tm_min) << instant;
            EXPECT_EQ(calendar.second, expected.tm_sec) << instant;
            EXPECT_EQ(calendar.milliseconds, ms) << instant;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(LocalTimeTest, FileTimesWithTheTopBitSetAreRefused)
{
    quarks::tSystemTime calendar{};
    EXPECT_FALSE(quarks::fileTimeToLocalSystemTime(0x8000000000000000u, calendar));
    EXPECT_FALSE(quarks::fileTimeToLocalSystemTime(~uint64_t(0), calendar));
}

} // namespace
