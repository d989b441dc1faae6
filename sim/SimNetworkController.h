#pragma once
// A network controller 318E (network form 0) with door controllers and readers behind it.
//
// Answers, addressed to its number or to 255:
//   CMD_RELAY 0x47 [inner n][inner DID][inner CTL][inner data]: hands the inner request to the
//     sub-node of that number (inner DID 255: every sub-node hears it) and returns the node's
//     reply behind the inner reply's own LEN: [inner LEN][DID][code][data]; bytes past the
//     inner length are not handed on. A sub-node that
//     does not answer, or is not there, gives no reply; a malformed wrapper gives RSP_ERROR.
//   CMD_POLL_EVENT 0x25: its status frame (LEN 39, 0x33 at frame byte 6): no event of its own;
//   CMD_DELETE_EVENT 0x37: RSP_ACK.
//   CMD_MCU_STOP_SCAN 0x30, CMD_MCU_START_SCAN 0x2F: RSP_ACK.
//   CMD_MCU_READ_NODE_TABLE 0x29 [first][count] (no data: 0, 64): RSP_DATA with the type bytes
//     of channels first .. first + count - 1; a range past channel 63 gives RSP_ERROR;
//   CMD_MCU_READ_CHANNEL_STATUS 0x27 [first][count] (count 1 or more, up to sub-node 255):
//     RSP_DATA with the state of each sub-node: the one set for it, else 0 when a sub-node of
//     that number is attached, 0x83 (failing) when none is; another shape gives RSP_ERROR;
//   addressed to its number, the commands on its own memory (Sim318Memory: configuration,
//     clock, sequence program, kept messages, I/O points, program downloads).
// Any other command: RSP_ERROR when addressed to its number, no answer to a broadcast; a relay
// to 255 for a sub-node it does not have gives no answer either, so another controller can.
// The test thread and the line's thread may call it at the same time.

#include "sim/Sim318Memory.h"
#include "sim/SimConstants.h"
#include "sim/SimNode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SimNetworkController : public SimNode {
public:
    // The node table starts with this controller's own channel (its number, when below 64)
    // as SIM_CHANNEL_TYPE_318 and every other channel 0.
    explicit SimNetworkController(std::uint8_t number);

    // Puts a node behind this controller; requests reach it through CMD_RELAY by its number.
    void AttachSubNode(std::shared_ptr<SimNode> node);
    // The type byte of a channel (0..63) in the node table; other channels are ignored.
    void SetChannelType(std::uint8_t channel, std::uint8_t type);

    // The state the status read reports for sub-node `sub`, in place of the one it derives.
    void SetSubNodeState(std::uint8_t sub, std::uint8_t state);
    void ClearSubNodeState(std::uint8_t sub);

    bool Scanning() const;   // true until a stop-scan, again after a start-scan
    int Relays() const;      // relayed requests handed to a sub-node
    int ScanStops() const;
    int ScanStarts() const;

    std::vector<std::uint8_t> Answer(const std::uint8_t* body, std::size_t n) override;
    SimFaultKind TakeFrameFault() override;

    Sim318Memory& Memory() { return memory_; }

private:
    static std::array<int, 256> MakeUnset()
    {
        std::array<int, 256> a{};
        a.fill(-1);
        return a;
    }
    std::vector<std::uint8_t> Relay(const std::uint8_t* body, std::size_t n, bool broadcast);
    std::vector<std::uint8_t> Reply(std::uint8_t code, const std::uint8_t* data = nullptr, std::size_t n = 0) const;
    std::vector<std::uint8_t> ChannelStatus(const std::uint8_t* data, std::size_t len) const;

    Sim318Memory memory_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimNode>> subNodes_;
    std::array<std::uint8_t, SIM_CHANNELS> channels_{};
    std::array<int, 256> subNodeStates_ = MakeUnset();   // -1: derived from what is attached
    bool scanning_ = true;
    int relays_ = 0, scanStops_ = 0, scanStarts_ = 0;
    SimFaultKind relayedFault_ = SimFaultKind::None;
};
