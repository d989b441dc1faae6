#pragma once
// The 537HL extension units that hang on a simulated door controller or 537E reader, and its
// answer to CMD_READ_HL_UNITS 0x15 (no data): RSP_DATA [0][units 1..8, bit u-1][units 9..16,
// bit u-9][the 16 units' states], a unit's state 0 when on line (0x80, 0x83, 0x87: failing),
// 0 for a unit that is not there. Any other request data: RSP_ERROR.
// Fault: `faultNoReply` set, it does not answer. Thread-safe.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

inline constexpr int SIM_HL_UNITS = 16;

class SimHlUnits {
public:
    // Unit u (1..16) present in `state`; other units are ignored.
    void Set(int unit, std::uint8_t state = 0);
    // The reply body [number][code][data] to a request of `dataLen` data bytes; empty when
    // it does not answer.
    std::vector<std::uint8_t> Answer(std::uint8_t number, std::size_t dataLen) const;

    std::atomic<bool> faultNoReply{false};

private:
    mutable std::mutex mutex_;
    std::array<bool, SIM_HL_UNITS> present_{};
    std::array<std::uint8_t, SIM_HL_UNITS> states_{};
};
