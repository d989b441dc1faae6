#pragma once
// What a network reader (NFRDR, behind a 316 node) reports and takes: the parameter block of
// its CMD_NFRDR_READ_PARAMETERS reply, its status bits, and the password's packing.
//
// Parameter reply data (after the reply code; relayed, one byte later): [1] node number,
// [2] kind (7), [3] door number, [4] option bits, [5..14] door-open, bell, device, arming-delay
// and alarm-delay times (big-endian, 10 ms), [15..16] card-number offset (big-endian),
// [30..32] the password as five decimal digits, one a nibble, first in the high nibble of
// byte 30 (the last nibble is not read). Every field needs all 33 bytes to be there, the
// reply's own LEN saying so too (relayed: the inner LEN): a shorter reply fills nothing.
//
// Status data: [3] bit 7 arming; [5] bit 4 door, bit 6 output. Six bytes must be there.

#include "server/dialogs/ToolRequest.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

inline constexpr std::uint8_t NFRDR_KIND = 7;
inline constexpr std::size_t NFRDR_PARAMETER_BYTES = 33;
inline constexpr std::size_t NFRDR_STATUS_BYTES = 6;
inline constexpr std::uint32_t NFRDR_PASSWORD_MAX = 99999;

// The option bits.
inline constexpr std::uint8_t NFRDR_MAIN_READER = 0x80;
inline constexpr std::uint8_t NFRDR_PARKING = 0x20;
inline constexpr std::uint8_t NFRDR_ENTRY_DOOR = 0x10;
inline constexpr std::uint8_t NFRDR_IN_OUT_CONTROL = 0x08;
inline constexpr std::uint8_t NFRDR_REMOTE_ARMING = 0x04;
inline constexpr std::uint8_t NFRDR_REMOTE_DEVICE = 0x02;
inline constexpr std::uint8_t NFRDR_REMOTE_DOOR = 0x01;

// The five times in reply order.
enum NfrdrTime : std::size_t { NFRDR_DOOR_TIME, NFRDR_BELL_TIME, NFRDR_DEVICE_TIME, NFRDR_ARMING_DELAY, NFRDR_ALARM_DELAY };
inline constexpr std::size_t NFRDR_TIMES = 5;

struct NfrdrParameters {
    std::uint8_t node = 0;
    std::uint8_t door = 0;
    std::uint8_t options = 0;
    std::array<std::uint16_t, NFRDR_TIMES> times{};   // raw, in 10 ms
    std::uint16_t cardOffset = 0;
    std::uint32_t password = 0;   // the five digits as read (a nibble above 9 counts as its value)
};

struct NfrdrStatus {
    bool arming = false;   // status byte 3 bit 7
    bool door = false;     // status byte 5 bit 4
    bool output = false;   // status byte 5 bit 6
};

// nullopt unless the reply came with all 33 data bytes and kind 7 (its code is not examined).
std::optional<NfrdrParameters> DecodeNfrdrParameters(const ToolReply& reply);
// nullopt unless the reply came with RSP_DATA and six data bytes.
std::optional<NfrdrStatus> DecodeNfrdrStatus(const ToolReply& reply);
// A password 0..99999 as five digits, two a byte, the last nibble 0.
std::array<std::uint8_t, 3> PackNfrdrPassword(std::uint32_t password);
