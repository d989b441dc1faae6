/*
 * Checks the panel's text record, decodes it into a CqrvMsg and later lays that out as the binary
 * record for the message file. Decoding tests the line ends and the digits first, so the
 * conversions after them work on known characters. The weekday is computed from the corrected
 * date, and the event code comes from the event table. Building takes its values from the CqrvMsg
 * and the given PC time alone and does no checking of its own.
 */
#include "monitor/QrvRecord.h"

#include "monitor/QrvEventTable.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t OFF_YEAR = 4, OFF_MONTH = 7, OFF_DAY = 10, OFF_HOUR = 13, OFF_MINUTE = 16, OFF_SECOND = 19;
constexpr std::size_t OFF_DATE_END = 21;   // CR LF
constexpr std::size_t OFF_NODE = 29;
constexpr std::size_t OFF_NUMBER = 32, NUMBER_DIGITS = 7;
constexpr std::size_t OFF_EVENT_TEXT = 40;
constexpr std::size_t OFF_TAIL = 52, TAIL_PAIRS = 6;   // CR LF pairs

// Record bytes the gateway sets.
constexpr std::size_t MSG_QRV_MARK = 1, MSG_QRV_NODE = 2, MSG_QRV_TIME = 3, MSG_QRV_CODE = 10;
// The two halves of the number are not adjacent: the high one takes bytes 17 and 18, the low one
// bytes 21 and 22.
constexpr std::size_t MSG_QRV_NUMBER_HIGH = 17, MSG_QRV_NUMBER_LOW = 21, MSG_QRV_TEXT = 40;
constexpr std::size_t MSG_QRV_SOURCE = 96, MSG_QRV_ORIGIN = 97, MSG_QRV_LAYOUT = 98;
constexpr std::uint8_t QRV_LAYOUT = 1;

bool IsCrLf(const std::uint8_t* at)
{
    return at[0] == '\r' && at[1] == '\n';
}

bool IsDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

int TwoDigits(const std::uint8_t* at)
{
    // Needs two decimal digits, which the caller has checked: '2' and '4' give 24.
    return 10 * (at[0] - '0') + (at[1] - '0');
}

bool IsLeapYear(int year)
{
    if (year % 400 == 0) return true;
    if (year % 100 == 0) return false;
    return year % 4 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return IsLeapYear(year) ? 29 : 28;
    return kDays[month - 1];
}

} // namespace

int ComputeWeekDay(int year, int& month, int& day)
{
    // The month is corrected first because DaysInMonth uses it as an array index. With the year
    // 2023, month 2 and day 30 the day passes the test against 31, exceeds 28 and becomes 1, so
    // the weekday is that of 1 February, a Wednesday (4).
    if (month < 1 || month > 12) month = 1;
    if (day < 1 || day > 31) day = 1;
    if (day > DaysInMonth(year, month)) day = 1;
    return platform::WeekdayOf(year, month, day);
}

QrvDecode DecodeQrvRecord(const std::uint8_t* r, CqrvMsg& out)
{
    if (!IsCrLf(r + OFF_DATE_END)) return QrvDecode::BadLineEnds;
    for (std::size_t i = 0; i < TAIL_PAIRS; ++i)
        if (!IsCrLf(r + OFF_TAIL + 2 * i)) return QrvDecode::BadLineEnds;
    // The date and node make file names, and the time goes into the record: digits only.
    for (std::size_t at : {OFF_YEAR, OFF_MONTH, OFF_DAY, OFF_HOUR, OFF_MINUTE, OFF_SECOND})
        if (!IsDigit(r[at]) || !IsDigit(r[at + 1])) return QrvDecode::BadField;
    if (!IsDigit(r[OFF_NODE])) return QrvDecode::BadField;

    // Filled as a local and copied at the end, so a rejected record leaves the caller's message as
    // it was.
    CqrvMsg m;
    m.year = 2000 + TwoDigits(r + OFF_YEAR);
    m.month = TwoDigits(r + OFF_MONTH);
    m.day = TwoDigits(r + OFF_DAY);
    m.weekday = ComputeWeekDay(m.year, m.month, m.day);
    m.hour = TwoDigits(r + OFF_HOUR);
    m.minute = TwoDigits(r + OFF_MINUTE);
    m.second = TwoDigits(r + OFF_SECOND);
    m.node = r[OFF_NODE] - '0';
    // The number ends at the first character below '0'; any character from '0' up counts as a
    // digit worth its code minus 48 (at most 7 of them, so it stays far inside 32 bits).
    for (std::size_t i = 0; i < NUMBER_DIGITS; ++i) {
        // "1234" followed by a blank runs through 1, 12, 123 and 1234 and stops at the blank. A
        // blank in the first place leaves the number 0. The largest result, seven bytes of 255, is
        // 207 * 1111111 = 229999977.
        const std::uint8_t c = r[OFF_NUMBER + i];
        if (c < '0') break;
        m.number = 10 * m.number + (c - '0');
    }
    m.eventCode = LookUpQrvEvent(r + OFF_EVENT_TEXT);
    std::memcpy(m.eventText.data(), r + OFF_EVENT_TEXT, QRV_EVENT_TEXT_SIZE);
    // The text from the panel has no terminator; this zero bounds it for code that reads it as a C
    // string.
    m.eventText[QRV_EVENT_TEXT_SIZE] = 0;
    m.statePending = true;
    out = m;
    return QrvDecode::Good;
}

MessageRecord BuildQrvMessageRecord(const CqrvMsg& m, const platform::LocalTime& pc)
{
    auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    MessageRecord r;
    r[MSG_QRV_MARK] = EV_QRV_RECORD;
    r[MSG_QRV_NODE] = byte(m.node);
    r[MSG_QRV_TIME + 0] = byte(m.second);
    r[MSG_QRV_TIME + 1] = byte(m.minute);
    r[MSG_QRV_TIME + 2] = byte(m.hour);
    r[MSG_QRV_TIME + 3] = byte(m.weekday);
    r[MSG_QRV_TIME + 4] = byte(m.day);
    r[MSG_QRV_TIME + 5] = byte(m.month);
    // Years run from 2000 to 2099, so two digits lose nothing: 2024 is stored as 24.
    r[MSG_QRV_TIME + 6] = byte(m.year % 100);
    r[MSG_QRV_CODE] = byte(m.eventCode);
    // The number in two 16-bit halves, each most significant byte first.
    const auto n = static_cast<std::uint32_t>(m.number);
    // 1234567 is 0x0012D687: the high half is stored as 00 12, the low half as D6 87.
    r[MSG_QRV_NUMBER_HIGH + 0] = byte(static_cast<int>(n >> 24));
    r[MSG_QRV_NUMBER_HIGH + 1] = byte(static_cast<int>(n >> 16));
    r[MSG_QRV_NUMBER_LOW + 0] = byte(static_cast<int>(n >> 8));
    r[MSG_QRV_NUMBER_LOW + 1] = byte(static_cast<int>(n));
    // Trailing blanks are copied as part of the text; a zero byte inside it ends the copy early
    // and leaves the rest of the field as the new record had it.
    const std::size_t textLen = ::strnlen(m.eventText.data(), QRV_EVENT_TEXT_SIZE);
    std::copy_n(m.eventText.begin(), textLen, r.bytes.begin() + MSG_QRV_TEXT);
    StampPcTime(r, MSG_PC_TIME_SESSION, pc);
    r[MSG_QRV_SOURCE] = byte(m.node);
    r[MSG_QRV_ORIGIN] = MSG_NODE_NOT_DIRECT;
    r[MSG_QRV_LAYOUT] = QRV_LAYOUT;
    return r;
}
