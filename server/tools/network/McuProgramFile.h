#pragma once
// McuProgramFile: a 318 program file (.drv scan program, .mo1 sequence-control program), read
// only: 10 bytes not read, the payload length n (16 bits, little-endian) at offset 10, the
// payload from offset 12. The download takes at most 10340 payload bytes.
//
// The payload goes out in blocks of at most 80 bytes, each at its own offset within the
// payload; a 0x81 that stands where a block would begin is skipped (offsets count it), one
// inside a block goes with the block. The closing command carries n and the 16-bit sum of all
// n bytes, skipped ones included.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

inline constexpr std::size_t MCU_PROGRAM_HEADER_SIZE = 12;
inline constexpr std::size_t MCU_PROGRAM_MAX_PAYLOAD = 10340;
inline constexpr std::size_t MCU_PROGRAM_BLOCK_MAX = 80;
inline constexpr std::uint8_t MCU_PROGRAM_SKIPPED_BYTE = 0x81;

struct McuProgramBlock {
    std::uint16_t offset = 0;
    std::uint8_t count = 0;   // 1..80
    bool operator==(const McuProgramBlock&) const = default;
};

struct McuProgramFile {
    std::vector<std::uint8_t> payload;

    // From the whole file; nullopt when it is shorter than 12 bytes, declares more than 10340
    // payload bytes, or holds fewer than it declares.
    static std::optional<McuProgramFile> Parse(std::span<const std::uint8_t> file);
    std::uint16_t Sum() const;
    std::vector<McuProgramBlock> Blocks() const;
    // The progress bar's range: n / 80 + 1.
    int BarRange() const { return static_cast<int>(payload.size() / MCU_PROGRAM_BLOCK_MAX + 1); }
};
