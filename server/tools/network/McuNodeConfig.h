#pragma once
// McuNodeConfig: a 318's own configuration, the 15 data bytes of the READ_CONFIG reply and of
// the WRITE_CONFIG request:
//   0  node id on the 318 bus (0..63)
//   1  type: index into ChannelTypeNames
//   2  last RCU-DI/DO node       4  last RCU-AI node
//   5  last RCU-AO node          6  last reader-controller node
//   3, 7..12  not used: ignored when read, 0 when written
//  13  high nibble: analog-input points - 1, low nibble: hidden nibble - 1
//  14  high nibble: digital I/O points - 1, low nibble: analog-output points - 1
// Counts are held as 1..16 (nibble + 1); the hidden nibble goes back as it was read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t MCU_NODE_CONFIG_SIZE = 15;

struct McuNodeConfig {
    std::uint8_t nodeId = 0;
    std::uint8_t type = 0;
    std::uint8_t lastDigitalIo = 0;
    std::uint8_t lastAnalogIn = 0;
    std::uint8_t lastAnalogOut = 0;
    std::uint8_t lastReader = 0;
    std::uint8_t analogInPoints = 1;   // 1..16
    std::uint8_t hiddenNibble = 1;     // 1..16
    std::uint8_t digitalIoPoints = 1;  // 1..16
    std::uint8_t analogOutPoints = 1;  // 1..16

    static McuNodeConfig FromWire(std::span<const std::uint8_t, MCU_NODE_CONFIG_SIZE> wire);
    std::array<std::uint8_t, MCU_NODE_CONFIG_SIZE> Wire() const;
    bool operator==(const McuNodeConfig&) const = default;
};
