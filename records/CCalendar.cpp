/*
 * Works out month lengths and steps a date one day back, settling month and year before looking up
 * the new day.
 */
#include "records/CCalendar.h"

int CCalendar::DaysInMonth(int month, int year)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month != 2) return kDays[month - 1];
    if (year % 400 == 0) return 29;
    if (year % 100 == 0) return 28;
    return year % 4 == 0 ? 29 : 28;
}

void CCalendar::PrevDay(int& month, int& day, int& year) const
{
    if (month < 1 || month > 12) return;
    --day;
    if (day != 0) return;
    --month;
    if (month == 0) {
        month = 12;
        --year;
    }
    // For 1 March 2024 month is already 2 here, so day becomes 29.
    day = DaysInMonth(month, year);
}
