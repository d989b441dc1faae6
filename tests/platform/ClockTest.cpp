#include "platform/Clock.h"
#include "tests/support/FakeClock.h"

#include <ctime>
#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(ClockTest, WeekdayOfKnownDates)
{
    struct Case {
        int year, month, day, weekday;
    };
    const Case cases[] = {
        {2026, 12, 18, 6}, // Friday
        {2026, 3, 2, 2},   // Monday
        {2000, 1, 1, 7},   // Saturday
        {2000, 2, 29, 3},  // Tuesday, leap day of a century leap year
        {1900, 3, 1, 5},   // Thursday, 1900 was no leap year
        {2024, 2, 29, 5},  // Thursday
        {1999, 12, 31, 6}, // Friday
        {2006, 2, 29, 4},  // no such day: counts on as 1 March, a Wednesday
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekdayOf(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(WeekdayOf(2026, 0, 1), 0);
    EXPECT_EQ(WeekdayOf(2026, 13, 1), 0);
}

TEST(ClockTest, ControllerClockBytesOrder)
{
    LocalTime t;
    t.year = 2026;
    t.month = 12;
    t.day = 18;
    t.hour = 23;
    t.minute = 59;
    t.second = 7;
    t.weekday = 6;
    const std::array<std::uint8_t, 7> expected{7, 59, 23, 6, 18, 12, 26};
    EXPECT_EQ(ControllerClockBytes(t), expected);
    t.year = 2100;
    EXPECT_EQ(ControllerClockBytes(t)[6], 0);
}

TEST(ClockTest, FakeClockStandsWhereItIsPut)
{
    FakeClock clock;
    LocalTime t;
    t.year = 2026;
    t.month = 3;
    t.day = 2;
    t.weekday = 2;
    clock.Set(t);
    EXPECT_EQ(clock.Now().year, 2026);
    EXPECT_EQ(clock.Now().weekday, 2);
}

TEST(ClockTest, SystemClockAgreesWithLocaltime)
{
    const std::time_t before = std::time(nullptr);
    const LocalTime now = SystemClock().Now();
    std::tm tm{};
    ::localtime_r(&before, &tm);
    EXPECT_EQ(now.year, tm.tm_year + 1900);   // a year boundary in between is not worth guarding
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_EQ(now.weekday, WeekdayOf(now.year, now.month, now.day));
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
}

} // namespace
