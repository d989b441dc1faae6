#pragma once
// MessageRecord: the 100-byte record of the daily message files. Controller events keep the
// layout of the controller's reply after one of three conversions; system, login and
// alarm-panel records are built whole by their writers. Outside programs read these files,
// so every byte position here is a stored format.

#include "platform/Clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t MESSAGE_RECORD_SIZE = 100;

// Record codes of the records the system writes itself (position 10), and the alarm-panel
// marker (position 1). Controller event codes at position 1 are the controllers' own.
inline constexpr std::uint8_t EV_LOGIN = 20;
inline constexpr std::uint8_t EV_LOGOUT = 21;
inline constexpr std::uint8_t EV_NODE_LOST = 22;
inline constexpr std::uint8_t EV_NODE_BACK = 23;
inline constexpr std::uint8_t EV_QRV_RECORD = 0xFB;

// Where the PC time stamp starts, by kind of record.
inline constexpr std::size_t MSG_PC_TIME_EVENT = 79;
inline constexpr std::size_t MSG_PC_TIME_SYSTEM = 80;
inline constexpr std::size_t MSG_PC_TIME_SESSION = 81; // login, logout and alarm-panel records

// Position 97 of an event that came over TCP/IP or in network forms 1 to 3.
inline constexpr std::uint8_t MSG_NODE_NOT_DIRECT = 100;

struct MessageRecord {
    std::array<std::uint8_t, MESSAGE_RECORD_SIZE> bytes{};

    std::uint8_t& operator[](std::size_t i) { return bytes[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes[i]; }
    const std::uint8_t* data() const { return bytes.data(); }

    // Event date and time as the controller gave it (positions 3..9).
    int Second() const { return bytes[3]; }
    int Minute() const { return bytes[4]; }
    int Hour() const { return bytes[5]; }
    int Weekday() const { return bytes[6]; }
    int Day() const { return bytes[7]; }
    int Month() const { return bytes[8]; }
    int YearByte() const { return bytes[9]; }
};

// What the link thread knows of the node whose poll reply is being stored.
struct EventSource {
    std::int32_t networkForm = 0; // NET_FORM_*
    std::uint8_t node = 0;        // S
    bool tcpNode = false;         // tcpNode[S]
    std::int32_t nodeType = 0;    // nodeType[S], the controller type 0..17
};

// The seven PC time bytes (second, minute, hour, weekday 1 = Sunday, day, month, year
// modulo 100) written from `at`; 0xFF in all seven when the time is not a calendar time.
void StampPcTime(MessageRecord& r, std::size_t at, const platform::LocalTime& t);

// A controller event before conversion: the reply from its LEN byte on (receive-buffer
// position 1 is record position 0); bytes past the reply count as 0. Replies longer than the
// record keep the bytes the conversions shift in.
struct EventReply {
    std::array<std::uint8_t, MESSAGE_RECORD_SIZE + 4> bytes{};
    explicit EventReply(std::span<const std::uint8_t> fromLen);
};

// The event road's record: the layout conversion of `source`'s network form and controller
// type, the PC time stamp at 79..85 and the year-byte-101 rule. Pure; any thread.
MessageRecord ConvertControllerEvent(const EventReply& reply, const EventSource& source,
                                     const platform::LocalTime& pc);

// The reader event road's record for reader `sub` behind network controller `controller`
// with reader kind readerType: no year rule and no date check.
MessageRecord ConvertReaderEvent(const EventReply& reply, std::uint8_t controller, std::uint8_t sub,
                                 std::uint8_t readerType, const platform::LocalTime& pc);

// Year byte 101: the year of pcYear, pcYear - 1, pcYear + 1 in which day (position 7) of
// month (position 8) falls on the weekday at position 6, else pcYear; position 9 := that
// year - 2000. A date that does not exist in a year matches no weekday there.
void ApplyYearByte101(MessageRecord& r, int pcYear);

// The date check of an event: year byte <= 99, month 1..12, day 1..31, weekday 1..7,
// hour <= 23, minute <= 59, second <= 59.
bool IsEventDateValid(const MessageRecord& r);

// A system record (EV_NODE_LOST, EV_NODE_BACK) of `node`, stamped with `pc` at 3..9 and 80..86.
MessageRecord MakeSystemRecord(std::uint8_t node, std::uint8_t code, const platform::LocalTime& pc);
