#pragma once
// FpParameterBlock: the parameter block of one fingerprint reader, as CMD_READ_PARAMETERS
// (0x12) gives it and CMD_FP_WRITE_PARAMETERS (0x40) takes it. Multi-byte values big-endian;
// times in counts of 10 ms. Reply positions (direct form): kind 4, node 5, door 6, flags 1 and
// 2 at 7 and 8, door-open time 9..10, alarm output 11..12, arming delay 13..14, alarm delay
// 15..16, door-open timeout 17..18, arming password 19..20, edit password 21..24, template
// capacity 25..26, firmware version 27, flags 3 at 30 (version 117 and above). The write data
// is the same from the new node number on, 23 bytes, 24 with flags 3.

#include "server/dialogs/ToolRequest.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t FP_KIND_BIT = 0x10;
inline constexpr int FP_FLAGS3_VERSION = 117;
inline constexpr std::size_t FP_REPLY_LAST = 27;
inline constexpr std::size_t FP_REPLY_LAST_FLAGS3 = 30;
inline constexpr std::size_t FP_WRITE_SIZE = 23;

struct FpParameterBlock {
    std::uint8_t kind = 0;
    std::uint8_t node = 0;
    std::uint8_t door = 0;
    std::uint8_t flags1 = 0;
    std::uint8_t flags2 = 0;
    std::uint16_t doorOpen = 0;        // wire counts
    std::uint16_t alarmOutput = 0;
    std::uint16_t armingDelay = 0;
    std::uint16_t alarmDelay = 0;
    std::uint16_t doorOpenTimeout = 0;
    std::uint16_t armingPassword = 0;
    std::uint32_t editPassword = 0;
    std::uint16_t templateCapacity = 0;
    std::uint8_t version = 0;
    std::uint8_t flags3 = 0;

    // From a good reply (RSP_DATA reaching position 27, and 30 from version 117 on); false
    // when the reply does not hold the block.
    static bool FromReply(const ToolReply& r, FpParameterBlock& out);
    // The write data, the new node number first; 24 bytes with flags 3 from version 117 on.
    std::vector<std::uint8_t> WriteData(std::uint8_t newNode) const;
};

// Door-open time (edit 1381): 0..600 whole seconds (wire x 100), 601..999 tenths above 600
// (wire (v - 600) x 10). A wire value that is neither form exactly is read as the edit value
// whose wire form is nearest (ties: the longer), so an unchanged write-back changes the time
// as little as the edit can.
std::uint16_t EncodeDoorOpen(int edit);
int DecodeDoorOpen(std::uint16_t wire);
