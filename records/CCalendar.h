#pragma once
// Calendar steps for the attendance day change. CCalendar holds no data; it is a class so
// that callers keep the system's names.

class CCalendar {
public:
    virtual ~CCalendar() = default;

    // Days of a month (1..12) of a Gregorian year: February has 29 days when the year is
    // divisible by 400, 28 when it is divisible by 100, else 29 when divisible by 4. 0 for a
    // month outside 1..12.
    static int DaysInMonth(int month, int year);

    // Steps the date one day back, in place: from the first of a month to the last day of the
    // month before, from 1 January to 31 December of the year before. A month outside 1..12
    // leaves the date unchanged (callers check the date first). Any thread.
    void PrevDay(int& month, int& day, int& year) const;
};
