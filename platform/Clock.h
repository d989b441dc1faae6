#pragma once
// Local wall-clock time, injectable so that tests set the date and time they need
// (tests/support/FakeClock.h).

#include <array>
#include <cstdint>

namespace platform {

struct LocalTime {
    int year = 2000;     // full year
    int month = 1;       // 1..12
    int day = 1;         // 1..31
    int hour = 0;        // 0..23
    int minute = 0;      // 0..59
    int second = 0;      // 0..59
    int millisecond = 0; // 0..999
    int weekday = 7;     // 1 = Sunday .. 7 = Saturday
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime Now() const = 0;
};

// The PC's local time (localtime_r).
class SystemClock final : public Clock {
public:
    LocalTime Now() const override;
};

// The seven controller-clock bytes: second, minute, hour, weekday (1 = Sunday), day, month,
// year modulo 100.
std::array<std::uint8_t, 7> ControllerClockBytes(const LocalTime& t);

// The weekday (1 = Sunday .. 7) of a Gregorian date; 0 when the month is not 1..12. A day
// beyond the month's end counts on into the next month.
int WeekdayOf(int year, int month, int day);

} // namespace platform
