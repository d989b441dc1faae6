/*
 * Builds the fixed-size records of the message files from controller replies, reader replies or
 * system events. A reply is copied into a work buffer slightly larger than a record, its bytes are
 * shifted by one of the layout conversions, and positions 94 to 98 are then filled in. Finish cuts
 * the buffer to record size and adds the PC time. The shifts come first, since they move bytes
 * through the positions set afterwards.
 */
#include "records/MessageRecord.h"

#include "records/CCalendar.h"
#include "protocol/NetworkForm.h"

#include <algorithm>
#include <cstring>

namespace {

using Work = std::array<std::uint8_t, MESSAGE_RECORD_SIZE + 4>;

// Positions 1.. take the bytes from position 1 + n on: the DID (n = 1), or DID and reply
// code (n = 2), leave the record.
void DropBytes(Work& w, std::size_t n)
{
    // With n = 1 the byte at 2 lands at 1 and the last buffer byte becomes 0. The four bytes
    // beyond the record feed its end, so position 99 receives a reply byte.
    std::memmove(w.data() + 1, w.data() + 1 + n, w.size() - 1 - n);
    std::fill(w.end() - static_cast<std::ptrdiff_t>(n), w.end(), std::uint8_t{0});
}

// The nine-byte form: the date moves one place down to 3..9, position 10 keeps the byte
// that lands at 2, and position 1 takes the event code from 13.
void NineByteForm(Work& w)
{
    // Bytes 2 to 10 move to 1 to 9, so the date that stood at 4 to 10 ends at 3 to 9. Position 10
    // may be overwritten only after this move, and it receives the byte that first stood at 3.
    std::memmove(w.data() + 1, w.data() + 2, 9);
    w[10] = w[2];
    w[1] = w[13];
}

// Controller types whose form 1 events repeat positions 21..26 at 40..45.
bool RepeatsCardBytes(std::uint8_t len, std::int32_t type)
{
    if (len == 29) return type == 9 || type == 10 || type == 11 || type == 16;
    if (len == 32)
        return type == 7 || type == 8 || type == 12 || type == 13 || type == 15 || type == 17;
    return false;
}

MessageRecord Finish(const Work& w, const platform::LocalTime& pc)
{
    MessageRecord r;
    std::memcpy(r.bytes.data(), w.data(), MESSAGE_RECORD_SIZE);
    StampPcTime(r, MSG_PC_TIME_EVENT, pc);
    return r;
}

// Second 60 is accepted to allow for a leap second, and a negative year is refused so that the
// year modulo 100 fits a byte.
bool IsCalendarTime(const platform::LocalTime& t)
{
    return t.year >= 0 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 60 && t.weekday >= 1 && t.weekday <= 7;
}

} // namespace

// Bytes beyond the buffer are ignored, and a shorter reply leaves the rest at 0.
EventReply::EventReply(std::span<const std::uint8_t> fromLen)
{
    const std::size_t n = std::min(fromLen.size(), bytes.size());
    std::copy_n(fromLen.begin(), n, bytes.begin());
}

// Seven bytes are written without a range check, so at must not exceed 93.
void StampPcTime(MessageRecord& r, std::size_t at, const platform::LocalTime& t)
{
    if (!IsCalendarTime(t)) {
        std::fill_n(r.bytes.begin() + static_cast<std::ptrdiff_t>(at), 7, std::uint8_t{0xFF});
        return;
    }
    r[at + 0] = static_cast<std::uint8_t>(t.second);
    r[at + 1] = static_cast<std::uint8_t>(t.minute);
    r[at + 2] = static_cast<std::uint8_t>(t.hour);
    r[at + 3] = static_cast<std::uint8_t>(t.weekday);
    r[at + 4] = static_cast<std::uint8_t>(t.day);
    r[at + 5] = static_cast<std::uint8_t>(t.month);
    r[at + 6] = static_cast<std::uint8_t>(t.year % 100);
}

// Position 98 tells which conversion was made: 0 for none, 1 for one byte dropped, 2 for the
// nine-byte form. Position 96 is taken after the shift, so in the dropped form it holds the byte
// that stood at 3 in the reply.
MessageRecord ConvertControllerEvent(const EventReply& reply, const EventSource& source,
                                     const platform::LocalTime& pc)
{
    Work w = reply.bytes;
    const std::uint8_t len = w[0];
    if (source.networkForm == NET_FORM_318E) {
        if (source.tcpNode) {
            DropBytes(w, 1);
            w[96] = w[2];
            w[97] = MSG_NODE_NOT_DIRECT;
            w[98] = 1;
        } else if (w[2] == 0x30) {
            NineByteForm(w);
            w[96] = w[10];
            w[97] = source.node;
            w[98] = 2;
        } else {
            w[96] = 0;
            w[97] = source.node;
            w[98] = 0;
        }
        // Cleared after the shift: the drop would otherwise move reply bytes 95, 96 here.
        w[94] = 0;
        w[95] = 0;
    } else if (source.networkForm == NET_FORM_5XX_6XXE) {
        DropBytes(w, 1);
        w[94] = 0;
        w[95] = 0;
        if (RepeatsCardBytes(len, source.nodeType)) {
            // The source positions count after the drop, so these six bytes stood at 22 to 27 in
            // the reply.
            std::memmove(w.data() + 40, w.data() + 21, 6);
            w[94] = 0x72;
            w[95] = 0x71;
        }
        w[96] = w[2];
        w[97] = MSG_NODE_NOT_DIRECT;
        w[98] = 1;
    } else {
        // Forms 2 and 3 (and any other value a client left in the block).
        NineByteForm(w);
        w[94] = 0;
        w[95] = 0;
        w[96] = w[10];
        w[97] = MSG_NODE_NOT_DIRECT;
        w[98] = 2;
    }
    MessageRecord r = Finish(w, pc);
    // The year rule reads the weekday, day and month at their final positions, so it has to follow
    // the conversion.
    ApplyYearByte101(r, pc.year);
    return r;
}

MessageRecord ConvertReaderEvent(const EventReply& reply, std::uint8_t controller, std::uint8_t sub,
                                 std::uint8_t readerType, const platform::LocalTime& pc)
{
    Work w = reply.bytes;
    // Both branches bring the date from reply positions 5 to 11 to record positions 3 to 9; they
    // differ in the bytes around it.
    if (readerType == 1) {
        DropBytes(w, 2);
    } else {
        DropBytes(w, 1);
        NineByteForm(w);
    }
    w[94] = 0;
    w[95] = 0;
    w[96] = sub;
    w[97] = controller;
    w[98] = readerType;
    return Finish(w, pc);
}

void ApplyYearByte101(MessageRecord& r, int pcYear)
{
    if (r.YearByte() != 101) return;
    const int day = r.Day();
    const int month = r.Month();
    int year = pcYear;
    // Neighbouring years put the same date on different weekdays, so at most one matches. With
    // pcYear 2025, a record of Tuesday 31 December fails for 2025, a Wednesday, and matches 2024,
    // so position 9 becomes 24. A month outside 1 to 12 has 0 days and matches nothing.
    for (const int y : {pcYear, pcYear - 1, pcYear + 1}) {
        // No normalisation: 29 February of a common year is no date, so it matches nothing.
        if (day < 1 || day > CCalendar::DaysInMonth(month, y)) continue;
        if (platform::WeekdayOf(y, month, day) == r.Weekday()) {
            year = y;
            break;
        }
    }
    r[9] = static_cast<std::uint8_t>(year - 2000);
}

// The fields are unsigned bytes, so those that may be 0 need just an upper limit. Day is not
// compared with the month's length, and a year byte still at 101 fails.
bool IsEventDateValid(const MessageRecord& r)
{
    return r.YearByte() <= 99 && r.Month() >= 1 && r.Month() <= 12 && r.Day() >= 1 && r.Day() <= 31 &&
           r.Weekday() >= 1 && r.Weekday() <= 7 && r.Hour() <= 23 && r.Minute() <= 59 && r.Second() <= 59;
}

MessageRecord MakeSystemRecord(std::uint8_t node, std::uint8_t code, const platform::LocalTime& pc)
{
    MessageRecord r;
    StampPcTime(r, 3, pc);
    // The first stamp ends at position 9, so the code directly follows it.
    r[10] = code;
    StampPcTime(r, MSG_PC_TIME_SYSTEM, pc);
    r[96] = node;
    return r;
}
