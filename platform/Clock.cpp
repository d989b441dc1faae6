#include "platform/Clock.h"

#include <algorithm>
#include <ctime>

namespace platform {

LocalTime SystemClock::Now() const
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    // A failed conversion yields the LocalTime defaults, Saturday 1 January 2000.
    if (!::localtime_r(&ts.tv_sec, &tm)) return {};
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = std::min(tm.tm_sec, 59);   // a leap second shows as :59
    t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    t.weekday = tm.tm_wday + 1;
    return t;
}

std::array<std::uint8_t, 7> ControllerClockBytes(const LocalTime& t)
{
    auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    // The second modulo step keeps negative years in 0..99: 2024 gives 24, -1 gives 99.
    return {byte(t.second), byte(t.minute), byte(t.hour), byte(t.weekday),
            byte(t.day),    byte(t.month),  byte(((t.year % 100) + 100) % 100)};
}

int WeekdayOf(int year, int month, int day)
{
    // Sakamoto's method: January and February count as months of the year before.
    static constexpr int kMonthOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return 0;
    if (month < 3) --year;
    // Rounds down where C++ division rounds toward zero: -1 by 4 gives -1, not 0.
    auto floorDiv = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
    // For 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, which leaves 5 modulo 7, so the result
    // is 6, Friday.
    long long w = static_cast<long long>(year) + floorDiv(year, 4) - floorDiv(year, 100) + floorDiv(year, 400) +
                  kMonthOffset[month - 1] + day;
    return static_cast<int>(((w % 7) + 7) % 7) + 1;
}

} // namespace platform
