#pragma once
// An RCU module behind a simulated 318 (reached by CMD_RELAY). It keeps the 9 bytes of its
// parameters: [0] node id, [1] type, [2..5] configuration, [6] point count, [7] scan interval,
// [8] average count.
//   CMD_READ_PARAMETERS 0x12 → RSP_DATA, the 9 bytes;
//   CMD_WRITE_PARAMETERS 0x20 [6, 7 or 9 bytes] → RSP_ACK, that many bytes stored; the new node id
//     is answered to at once; another length → RSP_ERROR.
// Fault: `faultNoReply` set, it does not answer. Thread-safe.

#include "sim/SimNode.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

inline constexpr std::size_t SIM_RCU_PARAMETERS = 9;

class SimRcuModule final : public SimNode {
public:
    SimRcuModule(std::uint8_t number, const std::array<std::uint8_t, SIM_RCU_PARAMETERS>& parameters);

    std::array<std::uint8_t, SIM_RCU_PARAMETERS> Parameters() const;
    int Writes() const;
    std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) override;

    std::atomic<bool> faultNoReply{false};

private:
    mutable std::mutex mutex_;
    std::array<std::uint8_t, SIM_RCU_PARAMETERS> parameters_;
    int writes_ = 0;
};
