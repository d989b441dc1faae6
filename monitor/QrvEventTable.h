#pragma once
// The event texts an alarm panel prints and their codes. Codes 0..31 are states of the panel;
// a code with bit 7 set (0x8C..0x93) is a recover event: the code of the alarm that ends, plus
// 0x80. Pure; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::size_t QRV_EVENT_TEXT_SIZE = 12;
inline constexpr std::uint16_t QRV_EVENT_UNKNOWN = 9;   // no row matches: counted as an alarm
inline constexpr std::uint16_t QRV_EVENT_ARM = 10;
inline constexpr std::uint16_t QRV_EVENT_DISARM = 11;
inline constexpr std::uint16_t QRV_RECOVER_FLAG = 0x80;

struct QrvEventRow {
    std::string_view text;   // at most 12 characters; trailing and inner blanks are part of it
    std::uint16_t code;
};

inline constexpr std::size_t QRV_EVENT_ROWS = 48;
// Rows 1..48 at positions 0..47.
extern const std::array<QrvEventRow, QRV_EVENT_ROWS> QrvEventTable;

// The code of a 12-character event text: the table is searched from its last row to its first,
// and the first row whose text is a prefix of the event text gives the code; QRV_EVENT_UNKNOWN
// when none does. So the two-blank forms ("ZONE1  ALARM") win over the short ones, and "ALARM"
// and "ARM" match any text that begins with them.
std::uint16_t LookUpQrvEvent(const std::uint8_t* text12);
