#pragma once
// AlarmDayBlock: one day of a reader's or door controller's timed-output schedule, twelve
// slots of trigger time (minutes after midnight), duration (seconds, 0..250) and output
// selection (bits 4..7: outputs K1..K4 in the door-controller pages; bits 0..3 passed on as
// read). Held in host order; Wire() builds the 48 bytes each write sends, FromWire() takes
// them from a read:
//   0  12 x 2  trigger times, big-endian
//  24  12 x 1  durations
//  36  12 x 1  output selections
// Days are numbered 0 (Sunday) to 6 and named by AlarmDayNames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t ALARM_SLOTS = 12;
inline constexpr std::size_t ALARM_DAYS = 7;
inline constexpr std::size_t ALARM_DAY_BLOCK_SIZE = 48;
inline constexpr int ALARM_MAX_DURATION = 250;

inline constexpr std::array<std::string_view, ALARM_DAYS> AlarmDayNames = {"SUN", "MON", "TUE", "WED",
                                                                             "THU", "FRI", "SAT"};

struct AlarmDayBlock {
    std::array<std::uint16_t, ALARM_SLOTS> triggerTime{};
    std::array<std::uint8_t, ALARM_SLOTS> duration{};
    std::array<std::uint8_t, ALARM_SLOTS> outputSelection{};

    // From the 48 bytes of a read (`wire` must hold them).
    static AlarmDayBlock FromWire(std::span<const std::uint8_t, ALARM_DAY_BLOCK_SIZE> wire);
    std::array<std::uint8_t, ALARM_DAY_BLOCK_SIZE> Wire() const;
    bool operator==(const AlarmDayBlock&) const = default;
};
