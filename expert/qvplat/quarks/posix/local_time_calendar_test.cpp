/*
 * Compares fileTimeToLocalSystemTime with fixed calendar dates under time zones the tests choose
 * themselves. A scoped object sets TZ for the conversions inside its block and restores it
 * afterwards, so results do not depend on the machine's zone. Under UTC the cases probe the
 * calendar arithmetic at leap days, century ends and the last valid file time; under zones west
 * and east of it they probe the offset and both ends of the range.
 */
#include "qvplat/quarks/local_time.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>

namespace quarks = nQvKylConfixExpert_15_0::nQVPLAT000::quarks;

namespace {

// Sets the time zone for a scope and puts the old one back.
class tScopedTimeZone {
public:
    explicit tScopedTimeZone(const char* zone)
    {
        const char* old = getenv("TZ");
        // Kept apart from the text, because an unset TZ and an empty one are different settings.
        m_hadOld = old != nullptr;
        if (m_hadOld) m_old = old;
        setenv("TZ", zone, 1);
        // localtime_r need not reread TZ by itself, so the change is made to take effect here.
        tzset();
    }
    ~tScopedTimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    tScopedTimeZone(const tScopedTimeZone&) = delete;
    tScopedTimeZone& operator=(const tScopedTimeZone&) = delete;

private:
    bool m_hadOld = false;
    std::string m_old;
};

struct CalendarCase {
    // Units of 100 ns since 1601-01-01: 314496000000000 is 31449600 seconds or 364 whole days,
    // hence 1601-12-31.
    uint64_t ticks;
    quarks::tSystemTime expected; // year, month, day of week, day, hour, minute, second, ms
};

void expectCalendar(const CalendarCase& c)
{
    quarks::tSystemTime got{};
    // A failed ASSERT leaves only this helper, so the caller's remaining cases still run.
    ASSERT_TRUE(quarks::fileTimeToLocalSystemTime(c.ticks, got)) << c.ticks;
    const quarks::tSystemTime& e = c.expected;
    EXPECT_EQ(got.year, e.year) << c.ticks;
    EXPECT_EQ(got.month, e.month) << c.ticks;
    EXPECT_EQ(got.dayOfWeek, e.dayOfWeek) << c.ticks;
    EXPECT_EQ(got.day, e.day) << c.ticks;
    EXPECT_EQ(got.hour, e.hour) << c.ticks;
    EXPECT_EQ(got.minute, e.minute) << c.ticks;
    EXPECT_EQ(got.second, e.second) << c.ticks;
    EXPECT_EQ(got.milliseconds, e.milliseconds) << c.ticks;
}

TEST(LocalTimeCalendarTest, FileTimesBecomeGregorianDatesFrom1601On)
{
    // A zero offset, so the expected dates follow from the ticks alone.
    const tScopedTimeZone utc("UTC0");
    const CalendarCase kCases[] = {
        {0, {1601, 1, 1, 1, 0, 0, 0, 0}}, // a Monday
        {314496000000000, {1601, 12, 1, 31, 0, 0, 0, 0}},
        {31292351999990000, {1700, 2, 0, 28, 23, 59, 59, 999}}, // 1700 had no leap day
        {31292352000000000, {1700, 3, 1, 1, 0, 0, 0, 0}},
        {94404960000000000, {1900, 2, 3, 28, 0, 0, 0, 0}},
        {94405824000000000, {1900, 3, 4, 1, 0, 0, 0, 0}},
        {125963012967890000, {2000, 2, 2, 29, 12, 34, 56, 789}}, // 2000 had one
        {126226944000000000, {2000, 12, 0, 31, 0, 0, 0, 0}},
        {133801631999990000, {2024, 12, 2, 31, 23, 59, 59, 999}},
        {0x7FFFFFFFFFFFFFFF, {30828, 9, 4, 14, 2, 48, 5, 477}}, // the last valid file time
    };
    for (const CalendarCase& c : kCases)
        expectCalendar(c);
}

TEST(LocalTimeCalendarTest, TheLocalOffsetIsApplied)
{
    {
        const tScopedTimeZone newYork("EST5");
        // POSIX zone strings count hours west of UTC as positive: EST5 turns 05:00 into 00:00, and
        // JST-9 below turns it into 14:00.
        expectCalendar({125911764000000000, {2000, 1, 6, 1, 0, 0, 0, 0}}); // 05:00 UTC
        // Local time would fall before 1601.
        quarks::tSystemTime got{};
        // Five hours are 180000000000 ticks, more than the 0 there are to take them from.
        EXPECT_FALSE(quarks::fileTimeToLocalSystemTime(0, got));
    }
    {
        const tScopedTimeZone tokyo("JST-9");
        expectCalendar({125911764000000000, {2000, 1, 6, 1, 14, 0, 0, 0}});
        // Local time would pass the last file time.
        quarks::tSystemTime got{};
        EXPECT_FALSE(quarks::fileTimeToLocalSystemTime(0x7FFFFFFFFFFFFFFF, got));
    }
}

} // namespace
