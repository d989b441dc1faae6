#pragma once
// IoPointRecord: one of the 256 I/O points of a 318, 40 bytes, numbers big-endian; the data of
// the READ_IO_POINT reply, the record of the WRITE_IO_POINT request and one record of a .mio
// file (256 records, point i at i x 40, no header):
//   0  kind: index into IoPointTypeNames      2  point number (as written by the editor)
//   6  run hours for maintenance (limit)      8  accumulated run hours
//  10  name, 16 CP950 bytes, NUL-padded      26  minimum run seconds
//  27  minimum stop seconds                   28  accumulated run count
//  30  run count for maintenance (limit)      34  switch bits (IO_SWITCH_*)
// every other byte 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::size_t IO_POINT_RECORD_SIZE = 40;
inline constexpr std::size_t IO_POINTS = 256;
inline constexpr std::size_t MIO_FILE_SIZE = IO_POINTS * IO_POINT_RECORD_SIZE;   // 10240
inline constexpr std::size_t IO_POINT_NAME_SIZE = 16;

inline constexpr std::uint8_t IO_SWITCH_MANUAL = 0x40;
inline constexpr std::uint8_t IO_SWITCH_ON = 0x01;
inline constexpr std::uint8_t IO_SWITCH_MESSAGE = 0x10;
inline constexpr std::uint8_t IO_SWITCH_DELAY = 0x04;

// Indexed by the kind byte; the combo lists them in this order.
inline constexpr std::array<std::string_view, 5> IoPointTypeNames = {"DI", "DO", "AI", "AO", "537E"};

struct IoPointRecord {
    std::uint8_t kind = 0;
    std::uint8_t point = 0;
    std::uint16_t maintenanceHours = 0;
    std::uint16_t runHours = 0;
    std::string name;   // CP950 bytes, at most 16, no NUL
    std::uint8_t minRunSeconds = 0;
    std::uint8_t minStopSeconds = 0;
    std::uint16_t runCount = 0;
    std::uint16_t maintenanceCount = 0;
    std::uint8_t switches = 0;

    static IoPointRecord FromWire(std::span<const std::uint8_t, IO_POINT_RECORD_SIZE> wire);
    // The name is cut to 16 bytes without splitting a double-byte character.
    std::array<std::uint8_t, IO_POINT_RECORD_SIZE> Wire() const;
    bool operator==(const IoPointRecord&) const = default;
};
