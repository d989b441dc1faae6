#pragma once
// A dial time cell of the GSM table as a minute of the day (hour * 60 + minute). Only hour
// and minute count. The cell may hold a time or a date-time as a spreadsheet program stores
// it (a number, or the layer's decoded date-time), or text; text is read in fixed forms,
// never by the machine's locale: "H:MM", "H:MM:SS" (with fractions of a second), each
// optionally after a date "YYYY-MM-DD", "YYYY/M/D" or "YYYY.M.D" (a blank or 'T' between) and
// optionally with a 12-hour marker "AM"/"PM" or "上午"/"下午" before or after the time.

#include "server/dialup/GsmWorkbook.h"

#include <cstdint>
#include <string_view>

// The stored value of a cell that holds something that is no time: it never matches a minute.
inline constexpr std::int32_t GSM_TIME_NEVER = -1;

// 0 for an empty cell (or blank text): no dial time. 0..1439 for a time (00:00 gives 0, which
// never dials). GSM_TIME_NEVER for anything else.
std::int32_t GsmDialMinute(const GsmCell& cell);

// The same for a text; exposed for tests.
std::int32_t GsmDialMinuteFromText(std::string_view text);
