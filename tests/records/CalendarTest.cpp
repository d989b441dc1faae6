/*
 * Checks the calendar arithmetic for stepping back one day and for the length of a month. The leap
 * year rule decides both, so the same century years appear in each test.
 */
#include "records/CCalendar.h"

#include <gtest/gtest.h>

namespace {

// Dates are given as month, day, year, the order in which PrevDay takes them.
struct DayCase {
    const char* name;
    int month, day, year;
    int wantMonth, wantDay, wantYear;
};

} // namespace

TEST(CCalendar, PrevDay)
{
    // A day beyond the end of its month is simply lowered by one, 31 February to 30 February, and
    // a month outside 1 to 12 changes nothing.
    const DayCase cases[] = {
        {"within a month", 3, 15, 2008, 3, 14, 2008},
        {"leap year 2008", 3, 1, 2008, 2, 29, 2008},
        {"common year 2007", 3, 1, 2007, 2, 28, 2007},
        {"century 1900 is common", 3, 1, 1900, 2, 28, 1900},
        {"400-year 2000 is leap", 3, 1, 2000, 2, 29, 2000},
        {"century 2100 is common", 3, 1, 2100, 2, 28, 2100},
        {"year change", 1, 1, 2008, 12, 31, 2007},
        {"after a 30-day month", 5, 1, 2008, 4, 30, 2008},
        {"after a 31-day month", 8, 1, 2008, 7, 31, 2008},
        {"after February into January", 2, 1, 2008, 1, 31, 2008},
        {"a day the date check lets through", 2, 31, 2006, 2, 30, 2006},
        {"month outside the table is left alone", 13, 1, 2008, 13, 1, 2008},
        {"month 0 is left alone", 0, 1, 2008, 0, 1, 2008},
    };
    const CCalendar calendar;
    for (const auto& c : cases) {
        // PrevDay changes its arguments in place, so it works on copies and the table stays as it
        // is.
        int month = c.month, day = c.day, year = c.year;
        calendar.PrevDay(month, day, year);
        EXPECT_EQ(month, c.wantMonth) << c.name;
        EXPECT_EQ(day, c.wantDay) << c.name;
        EXPECT_EQ(year, c.wantYear) << c.name;
    }
}

TEST(CCalendar, DaysInMonth)
{
    EXPECT_EQ(CCalendar::DaysInMonth(2, 2008), 29);
    // 1900 and 2100 divide by 100 but not by 400 and are common years, while 2000 divides by 400
    // and is a leap year.
    EXPECT_EQ(CCalendar::DaysInMonth(2, 1900), 28);
    EXPECT_EQ(CCalendar::DaysInMonth(2, 2000), 29);
    EXPECT_EQ(CCalendar::DaysInMonth(2, 2100), 28);
    EXPECT_EQ(CCalendar::DaysInMonth(11, 2008), 30);
    EXPECT_EQ(CCalendar::DaysInMonth(12, 2008), 31);
    // A month outside 1 to 12 has 0 days.
    EXPECT_EQ(CCalendar::DaysInMonth(0, 2008), 0);
    EXPECT_EQ(CCalendar::DaysInMonth(13, 2008), 0);
}
