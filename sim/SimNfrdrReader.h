#pragma once
// A network reader (NFRDR) of a 316 node: on the line in network forms 2 and 3, behind a
// simulated 318 (reached by CMD_RELAY) in form 0. Stateful: what is written is what a later
// read gives.
//
// Answers, addressed to its number or to 255:
//   0x20 [one spare byte, or none]: RSP_DATA, 33 bytes: [0] 0, [1] node number, [2] kind 7,
//     [3] door number, [4] option bits, [5..14] door-open, bell, device, arming-delay and
//     alarm-delay times (big-endian, 10 ms), [15..16] card-number offset (big-endian), [17..29] 0,
//     [30..32] the password's five digits, one a nibble, the last nibble 0;
//   0x21 [n]: RSP_ACK, and from then on it answers to n;
//   0x22 [door], 0x23 [options], 0x24..0x28 [time high][low], 0x2A [3 password bytes],
//     0x45 [offset high][low]: RSP_ACK, the value stored;
//   0x2B: RSP_DATA, 6 bytes: [3] bit 7 set while armed; [5] bit 4 set while the door is
//     closed, bit 6 while the output is off (a quiet reader gives 0x00 and 0x50);
//   0x2C / 0x2D door closed / opened, 0x30 / 0x31 output off / on, 0x32 / 0x33 disarmed / armed:
//     RSP_ACK, the state set.
// A wrong length or any other command: RSP_ERROR.
// Faults, switched by a test: no reply at all; RSP_ERROR (nothing stored) to write k, counted
// in the editor's order 0x21, 0x22, 0x23, 0x24..0x28, 0x2A, 0x45; the parameter reply cut to
// 6 data bytes (LEN 10); another kind byte. The test thread and the line's thread may call it
// at the same time.

#include "sim/SimNode.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

inline constexpr std::uint8_t SIM_NFRDR_KIND = 7;
inline constexpr std::size_t SIM_NFRDR_PARAMETERS = 33;
inline constexpr std::size_t SIM_NFRDR_STATUS = 6;
inline constexpr std::size_t SIM_NFRDR_SHORT_PARAMETERS = 6;   // a reply of LEN 10
inline constexpr int SIM_NFRDR_WRITES = 10;

class SimNfrdrReader final : public SimNode {
public:
    struct State {
        std::uint8_t door = 1;
        std::uint8_t options = 0x91;   // main reader, entry door, remote door opening
        std::array<std::uint16_t, 5> times = {500, 300, 200, 1000, 50};   // door-open 5 s .. alarm delay 0.5 s
        std::uint16_t cardOffset = 0;
        std::uint32_t password = 1234;   // five digits, 0..99999
        bool doorClosed = true;
        bool outputOff = true;
        bool armed = false;
        int writes = 0;   // writes stored
    };

    explicit SimNfrdrReader(std::uint8_t number);
    SimNfrdrReader(std::uint8_t number, const State& state);

    State Snapshot() const;
    std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) override;

    std::atomic<bool> faultNoReply{false};
    std::atomic<int> faultRefuseWrite{0};   // write k (1..10) refused; 0 none
    std::atomic<bool> faultShortParameters{false};
    std::atomic<std::uint8_t> kind{SIM_NFRDR_KIND};

private:
    std::vector<std::uint8_t> Parameters() const;
    bool Write(std::uint8_t ctl, const std::uint8_t* data, std::size_t len);

    mutable std::mutex mutex_;
    State s_;
};
