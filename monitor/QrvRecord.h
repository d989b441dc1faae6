#pragma once
// The 64-character text record an alarm panel prints, its decoded form CqrvMsg, and the
// 100-byte MessageRecord (EV_QRV_RECORD) the gateway appends for it. Pure; any thread.
//
// Offsets in the text record:
//   0 '*'; 4-5 year (2000 + value); 7-8 month; 10-11 day; 13-14 hour; 16-17 minute;
//   19-20 second; 21-22 CR LF; 29 node; 32-38 number, up to seven digits; 40-51 event text;
//   52-63 six pairs of CR LF. The other offsets are not examined.

#include "platform/Clock.h"
#include "records/MessageRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t QRV_RECORD_SIZE = 64;
inline constexpr std::uint8_t QRV_RECORD_START = '*';

// One decoded record, owned by the gateway's queue until it is written.
struct CqrvMsg {
    bool statePending = true;   // its state file is still to be updated
    int year = 2000;
    int month = 1;              // 1..12 after ComputeWeekDay
    int day = 1;                // 1..31 after ComputeWeekDay
    int weekday = 7;            // 1 = Sunday .. 7 = Saturday
    int hour = 0, minute = 0, second = 0;
    int node = 0;               // 0..9
    int number = 0;             // 0..9999999 for decimal characters
    std::uint16_t eventCode = 0;
    std::array<char, 13> eventText{};   // the 12 characters and a zero byte
};

// Corrects a month outside 1..12 and a day outside 1..31 or beyond the month's length to 1 (in
// place) and returns the Gregorian weekday of the corrected date, 1 = Sunday .. 7 = Saturday.
int ComputeWeekDay(int year, int& month, int& day);

enum class QrvDecode {
    Good,
    BadLineEnds,   // offsets 21-22 or a pair of 52-63 is not CR LF
    BadField,      // a date, time or node character is not a decimal digit
};

// Checks and decodes the 64 characters of a record that begins with '*'.
QrvDecode DecodeQrvRecord(const std::uint8_t* record, CqrvMsg& out);

// The MessageRecord of a decoded record, stamped with the PC time `pc` at 81..87 (0xFF in each
// when it is not a calendar time).
MessageRecord BuildQrvMessageRecord(const CqrvMsg& m, const platform::LocalTime& pc);
