#pragma once
// DutyRecord: one user's 48-byte record in a daily attendance file (little-endian), and the
// two attendance methods that update it. Outside programs read these files; the fields the
// engine does not interpret are carried byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t DUTY_RECORD_SIZE = 48;
inline constexpr std::size_t DUTY_OLD_RECORD_SIZE = 28; // the older form, converted on first touch
inline constexpr int DUTY_SLOTS = 10;
inline constexpr int DUTY_MAX_COUNT = 8;
inline constexpr std::int32_t DUTY_METHOD_BY_TYPE = 1; // ShareBlock dutyMethod; any other value: method 0

struct DutyRecord {
    float total = 0;                 // 0
    std::uint8_t state4 = 0;         // 4: 9 with flag bit 7 clears `other` and itself
    std::uint8_t byte5 = 0;          // 5
    std::uint16_t count = 0;         // 6: times kept by method 0 (1..8), 0 = no stamp yet
    float other = 0;                 // 8
    std::int16_t undo = -1;          // 12: what the last method-1 stamp replaced, -1 none
    std::int16_t lastMinutes = -1;   // 14: minutes of the last method-1 stamp, -1 none
    std::uint8_t lastSlot = 0;       // 16
    std::uint8_t lastType = 0;       // 17
    std::uint16_t carried18 = 0;     // 18, 20, 22: kept as they are
    std::uint16_t carried20 = 0;
    std::uint16_t carried22 = 0;
    std::uint8_t state24 = 0;        // 24: 9 with flag bit 7 clears `total` and itself
    std::uint8_t flags = 0;          // 25: every update keeps bits 7 and 1 only
    std::uint16_t carried26 = 0;     // 26
    std::array<std::int16_t, DUTY_SLOTS> slots{}; // 28: minutes of the working day, 0 = empty

    // A new record: all 0 but undo and lastMinutes, which are -1.
    static DutyRecord New() { return DutyRecord{}; }
    static DutyRecord Decode(const std::uint8_t* bytes48);
    void Encode(std::uint8_t* bytes48) const;
    // An old 28-byte record in the new form (the float at 0 becomes 1.0).
    static DutyRecord FromOld(const std::uint8_t* bytes28);

    bool operator==(const DutyRecord&) const = default;
};

// Method 0: slot 0 keeps the earliest time, slots 1..7 the seven latest other times in rising
// order. The count rises with every exchange of places, up to 8 (stored files depend on it).
void MergeDutyTime(DutyRecord& r, int minutes);

// Applies one stamp: the flag rules, then method 1 (slots chosen by the duty type 0..7,
// a second stamp within 5 minutes of the same type ignored, of another type undoing the
// first) when `method` is DUTY_METHOD_BY_TYPE, else method 0.
void UpdateDutyRecord(DutyRecord& r, int minutes, int dutyType, std::int32_t method);
