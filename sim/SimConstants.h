#pragma once
// Values the simulator shares with the tests that drive it: the node numbers of the standard
// test installation, the shape and default fields of a simulated door event, the parameter
// block a door controller reports. Tests use these names instead of repeating the numbers.

#include "platform/Clock.h"

#include <cstddef>
#include <cstdint>

// DID 255 addresses every node on the line.
inline constexpr std::uint8_t SIM_BROADCAST = 255;

// The standard test installation.
inline constexpr std::uint8_t SIM_DOOR_NODE = 1;        // form 1 door controller, type 0
inline constexpr std::uint8_t SIM_DOOR_NODE_ALT = 5;    // form 1 door controller of type 9
inline constexpr int SIM_DOOR_TYPE_ALT = 9;             // sets its clock with 0x23, "no event" = 0x04
inline constexpr std::uint8_t SIM_NET_NODE = 2;         // network controller (form 0)
inline constexpr std::uint8_t SIM_SUB_NODE = 7;         // door controller behind SIM_NET_NODE
inline constexpr std::uint8_t SIM_ABSENT_NODE = 3;      // never attached: requests get no reply

// A door event as a poll reply carries it, after DID and code:
//   [0] source (door), [1..7] second, minute, hour, weekday (1 = Sunday), day, month,
//   year % 100, [8] event detail, [9..10] user number (high, low), [11] duty type in bits 5..7,
//   [12] 0, [13] bit 0 set = not for attendance, [14..23] 0.
// 24 data bytes make a reply frame of LEN 28: an event in form 1 (LEN 23 or more), and none of
// the lengths the engine treats specially (29, 32, 39).
inline constexpr std::size_t SIM_EVENT_DATA_SIZE = 24;
inline constexpr std::uint8_t SIM_EVENT_CODE = 0x03;    // RSP_DATA: the poll reply code of PushEvent(data)
inline constexpr std::uint8_t SIM_EVENT_SOURCE = 1;
inline constexpr std::uint16_t SIM_EVENT_USER = 1234;
// Friday 17 May 2024, 08:30:15: the event time of the golden tests.
inline constexpr platform::LocalTime SIM_EVENT_TIME{2024, 5, 17, 8, 30, 15, 0, 6};
// The most data one reply frame holds after DID and code (direct form).
inline constexpr std::size_t SIM_REPLY_MAX_DATA = 251;

// CMD_READ_PARAMETERS reply of a door controller: [0] node number, [1] device kind,
// [2] options, [3] readers 1..8, [4] readers 9..16, [5..20] door numbers, [21] firmware,
// [22] 0, [23] options 2.
inline constexpr std::size_t SIM_PARAMETER_BLOCK_SIZE = 24;
inline constexpr std::uint8_t SIM_DOOR_DEVICE_KIND = 3;  // the 546E/558E door controller
inline constexpr std::uint8_t SIM_DOOR_FIRMWARE = 0x72;   // 7.02: anti-passback and pulse times
inline constexpr std::uint8_t SIM_PARAMETER_MARKER = 0xA5;   // byte 22, which nothing may use
inline constexpr std::uint8_t SIM_DOOR_READERS = 0x03;   // readers 1 and 2 connected

// Channel type of a network controller in the node table (CMD_MCU_READ_NODE_TABLE).
inline constexpr std::uint8_t SIM_CHANNEL_TYPE_318 = 1;
inline constexpr std::size_t SIM_CHANNELS = 64;
// The 318E's answer to its own poll when it holds no event: LEN 39 (35 data bytes), 0x33 at
// frame byte 6.
inline constexpr std::size_t SIM_318_STATUS_DATA = 35;
inline constexpr std::uint8_t SIM_318_NO_EVENT_MARK = 0x33;

// The byte a SimFaultKind::ExtraByte reply carries after SUM: neither 0x7E nor 0x00, so it
// reads as line noise, not as a frame start or a trailer.
inline constexpr std::uint8_t SIM_EXTRA_BYTE = 0xFF;
