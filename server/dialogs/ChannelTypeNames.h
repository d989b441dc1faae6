#pragma once
// The names of a 318's channel types and of its clock's weekdays, and the one routine that
// fills the 318 combo of every network-controller dialog from a ChannelList.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Indexed by a channel type byte; a type of 8 or more is shown as "---".
inline constexpr std::array<std::string_view, 8> ChannelTypeNames = {"---", "318", "---", "TAP",
                                                                     "ATD", "---", "---", "---"};
// The type combo of the node dialog offers the first six, so that a position is the type.
inline constexpr std::size_t MCU_TYPE_CHOICES = 6;
// Indexed by the clock's weekday byte (1 = Sunday); above 7 shown as "---".
inline constexpr std::array<std::string_view, 8> McuWeekdayNames = {"---", "SUN", "MOM", "TUE",
                                                                    "WEN", "THU", "FRI", "SAT"};

std::string_view ChannelTypeName(std::uint8_t type);
std::string_view McuWeekdayName(std::uint8_t weekday);

// The entries of a 318 combo: "%02d:%s" (channel, type name) and the channel of each.
struct Mcu318Choices {
    std::vector<std::string> entries;
    std::vector<std::uint8_t> channels;
};

// Pairs in order, read only while two bytes remain and the channel is below 64, at most 64
// pairs; channel 0 is skipped. The dialog selects the last entry.
Mcu318Choices Mcu318ChoicesFrom(std::span<const std::uint8_t> channelList);
