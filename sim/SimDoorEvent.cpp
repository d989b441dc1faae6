/*
 * Builds the data bytes of a door event from a local time and the event's fields, working out the
 * weekday from the date where the calendar allows it.
 */
#include "sim/SimDoorEvent.h"

namespace {

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

std::uint8_t Byte(int v)
{
    return static_cast<std::uint8_t>(v & 0xFF);
}

} // namespace

int SimWeekdayOf(int year, int month, int day)
{
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return 0;
    // Sakamoto's method: 0 = Sunday.
    static const int offset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int y = month < 3 ? year - 1 : year;
    // 29 February 2024 counts as part of 2023: 2023 + 505 - 20 + 5 + 3 + 29 = 2545, which leaves
    // 4, so the result is 5, Thursday.
    return (y + y / 4 - y / 100 + y / 400 + offset[month - 1] + day) % 7 + 1;
}

std::vector<std::uint8_t> MakeDoorEventData(const platform::LocalTime& t, const SimDoorEvent& event)
{
    std::vector<std::uint8_t> d(SIM_EVENT_DATA_SIZE, 0);
    const int weekday = SimWeekdayOf(t.year, t.month, t.day);
    d[0] = event.source;
    d[1] = Byte(t.second);
    d[2] = Byte(t.minute);
    d[3] = Byte(t.hour);
    d[4] = Byte(weekday ? weekday : t.weekday);
    d[5] = Byte(t.day);
    d[6] = Byte(t.month);
    d[7] = Byte((t.year % 100 + 100) % 100);
    // Adding 100 keeps a negative year in 0..99: -1 gives 99.
    d[8] = event.detail;
    d[9] = Byte(event.user >> 8);
    d[10] = Byte(event.user);
    // The duty type fills the top three bits: 3 becomes 0x60.
    d[11] = Byte((event.dutyType & 7) << 5);
    d[13] = event.notForAttendance ? 1 : 0;
    return d;
}
