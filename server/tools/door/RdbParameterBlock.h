#pragma once
// The door controller's settings as the parameter sheet holds them: the basic parameters of
// CMD_READ_PARAMETERS, the anti-passback door block, which groups the pages loaded since the
// last good read, and the channel that read came through. The tables of the output-link and
// input-linkage pages and the names of the parking outputs live here too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::uint8_t RDB_DEVICE_KIND = 3;
// Reply data bytes (counted from the first byte after the reply code) a good read must reach.
inline constexpr std::size_t RDB_PARAMETERS_LAST = 23;
inline constexpr std::size_t RDB_APB_LAST = 6;
inline constexpr std::size_t RDB_CODES_LAST = 16;
inline constexpr std::size_t RDB_LINK_BLOCK_LAST = 24;
inline constexpr std::size_t RDB_PULSES_LAST = 16;
inline constexpr std::size_t RDB_DAY_LAST = 48;
inline constexpr std::size_t RDB_DI_LAST = 25;
inline constexpr std::size_t RDB_PARKING_LAST = 6;
// Firmware gates: APB above 96, pulse times from 114.
inline constexpr std::uint8_t RDB_APB_ABOVE = 96;
inline constexpr std::uint8_t RDB_PULSES_FROM = 114;

// doorBlock before any good APB read: door numbers 0, the fixed bytes 19 and 20, no flags.
inline constexpr std::array<std::uint8_t, 8> RDB_DOOR_BLOCK_DEFAULT = {0, 0, 19, 20, 0, 0, 0, 0};
inline constexpr std::uint8_t APB_IN_DOOR = 0xC0;
inline constexpr std::uint8_t APB_OUT_DOOR = 0x80;
inline constexpr std::uint8_t APB_NOT_ARMING_SENSOR = 0x08;

struct RdbParameterBlock {
    std::uint8_t firmware = 0;
    std::array<std::uint8_t, 8> doorBlock = RDB_DOOR_BLOCK_DEFAULT;
    bool dailyLoaded = false;
    bool helpLoaded = false;
    bool relayLoaded = false;
    bool diLoaded = false;
    bool parkingLoaded = false;
    bool pagesAdded = false;
    bool doorBlockSaved = false;
    std::uint8_t nodeId = 0;
    std::uint8_t readers9to16 = 0;
    std::uint8_t readers1to8 = 0;
    std::array<std::uint8_t, 16> doorNumber{};
    std::uint8_t options = 0;
    std::uint8_t options2 = 0;
    // A good CMD_RDB_READ_APB of this controller since its last parameter read: only then the
    // door page shows and stores doorBlock (nothing unread is written).
    bool apbRead = false;
    // The channel the last good parameter read was relayed through; the pages and the
    // write-back relay through it, whatever is chosen on the first page since.
    std::uint8_t relayChannel = 255;

    // Takes the 24 data bytes of a good CMD_READ_PARAMETERS reply; doorBlock and apbRead
    // start over. Byte 22 is not used.
    void TakeParameters(std::span<const std::uint8_t, RDB_PARAMETERS_LAST + 1> data);
    // Takes the data of a good CMD_RDB_READ_APB reply (bytes 1, 2, 5, 6).
    void TakeApb(std::span<const std::uint8_t, RDB_APB_LAST + 1> data);
    void ClearLoaded();
    bool ApbGated() const { return firmware > RDB_APB_ABOVE; }
    bool PulsesGated() const { return firmware >= RDB_PULSES_FROM; }
};

// "%d.%02d" of the high and the low nibble.
std::string RdbFirmwareText(std::uint8_t firmware);

// Three bytes per reader, reader 1 first: relays 0..7, extension outputs EX-K1..8, and outputs
// K1..K4 in bits 4..7 of the third (bits 0..3 kept as read). Blocks 0 and 1 of the link
// commands are bytes 0..23 and 24..47.
inline constexpr std::size_t RDB_READERS = 16;
inline constexpr std::size_t RELAY_LINK_BLOCK = 24;
using RelayLinkTable = std::array<std::uint8_t, 2 * RELAY_LINK_BLOCK>;

// Per input DI i (0..3) five bytes from 5i: readers 1..8, readers 9..16, K1..K4 (bits 4..7,
// bits 0..3 kept), relays 8..15, relays 0..7; bytes 20..23 the seconds K1..K4 stay on; byte
// 24 the prompt relay's seconds.
inline constexpr std::size_t DI_INPUTS = 4;
inline constexpr std::size_t DI_LINK_TABLE_SIZE = 25;
using DiLinkTable = std::array<std::uint8_t, DI_LINK_TABLE_SIZE>;

// The parking output codes by position: "Relay 0".."Relay 15", "K1".."K4", "NO".
inline constexpr std::size_t PARKING_OUTPUTS = 21;
std::array<std::string, PARKING_OUTPUTS> ParkingOutputNames();
