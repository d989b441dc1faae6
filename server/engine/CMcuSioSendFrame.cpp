// SendFrame: frames a payload and picks its road from the target node and the link mode.

#include "server/engine/CMcuSio.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerTypes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/NetworkForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint8_t BROADCAST_NODE = 255;
constexpr std::uint8_t LAST_NODE = 254;
// An LT-300 answers only when addressed as node 1; its replies are then given its own number.
constexpr std::uint8_t LT300_DID = 1;
// What a broadcast keeps of a TCP/IP node's reply.
constexpr std::size_t BROADCAST_REPLY_KEPT = 251;
constexpr std::size_t BROADCAST_ERROR_MAX = 99;

// Payload positions: DID, CTL, then for CMD_RELAY the inner length, inner DID and inner CTL.
constexpr std::size_t P_DID = 0;
constexpr std::size_t P_CTL = 1;
constexpr std::size_t P_INNER_DID = 3;
constexpr std::size_t P_INNER_CTL = 4;

} // namespace

int CMcuSio::TcpTransact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port)
{
    const std::int32_t form = share_ ? ShareLoad(share_->networkForm) : NET_FORM_5XX_6XXE;
    return tcp_->Transact(frame, count, address, port, form, rx_.data(), rx_.size());
}

int CMcuSio::ClientTransact(std::size_t count)
{
    if (count > tx_.size()) return 0;
    // What the road may use of the engine: the tray icon and the queued message box.
    class Host final : public ClientRoadHost {
    public:
        explicit Host(CMcuSio& sio) : sio_(sio) {}
        void ShowLinkIcon(int iconId) override { sio_.mainFrame_.Show(iconId); }
        void ShowSystemError(int code) override { sio_.ShowSystemError(code); }

    private:
        CMcuSio& sio_;
    } host(*this);
    linkState_.store(LinkState::Waiting);
    return client_->TransactFor(host, tx_.data(), count, rx_.data(), rx_.size());
}

int CMcuSio::SendFrame(std::size_t n)
{
    // LEN is n + 2 in one byte, and a request names at least DID and CTL.
    if (n < FRAME_MIN_BODY || n > FRAME_MAX_BODY || share_ == nullptr) return 0;

    linkState_.store(LinkState::Sending);
    mainFrame_.Show(IDI_LINK_SENDING);
    rx_.fill(0);

    const std::uint8_t* payload = tx_.data() + PAYLOAD_OFFSET;
    const std::int32_t form = ShareLoad(share_->networkForm);
    const std::uint8_t ctl = payload[P_CTL];
    const bool relay = form == NET_FORM_318E && ctl == CMD_RELAY;
    // A relay too short to carry its inner node number is taken as addressed to its DID.
    const std::uint8_t target = relay && n > P_INNER_DID ? payload[P_INNER_DID] : payload[P_DID];

    if (target != BROADCAST_NODE && gsm_->HasModemPort(target))
        return gsm_->Transact(target, payload, n, rx_.data(), rx_.size());

    const std::size_t count = EncodeFrame(payload, n, tx_.data(), tx_.size(), true);
    tx_[count] = 0x00;   // the second 0x00 behind the frame; it is not sent

    if (linkMode_.load() == LINK_VIA_SERVER) return ClientTransact(count);

    if (target == BROADCAST_NODE) return SendBroadcast(n, count, form);

    const bool startStopScan = ctl == CMD_MCU_START_SCAN || ctl == CMD_MCU_STOP_SCAN;
    if (ShareLoad(share_->tcpNode[target]) != 0) {
        if (form == NET_FORM_318E && startStopScan) return 0;
        linkState_.store(LinkState::Waiting);
        mainFrame_.Show(IDI_LINK_SENDING_TCP);
        const int good = TcpTransact(tx_.data(), count, ShareLoad(share_->tcpAddress[target]), ShareLoad(share_->tcpPort[target]));
        if (good) {
            if (ShareLoad(share_->nodeType[target]) == CONTROLLER_TYPE_LT300) rx_[2] = target;
            mainFrame_.Show(IDI_LINK_OK);
        } else {
            mainFrame_.Show(IDI_LINK_ERROR);
        }
        return good;
    }

    if (linkMode_.load() == LINK_TCPIP_ONLY) return 0;
    return SerialTransact(count);
}

int CMcuSio::SendBroadcast(std::size_t n, std::size_t count, std::int32_t form)
{
    const std::uint8_t* payload = tx_.data() + PAYLOAD_OFFSET;
    const std::uint8_t ctl = payload[P_CTL];
    const bool innerReadParameters = ctl == CMD_RELAY && n > P_INNER_CTL && payload[P_INNER_CTL] == CMD_READ_PARAMETERS;

    // Requests that only the controllers on the serial line answer.
    const bool serialOnly = (form == NET_FORM_318E && ctl == CMD_MCU_READ_NODE_TABLE) ||
                            (form != NET_FORM_318E && ctl == CMD_READ_PARAMETERS) ||
                            (form == NET_FORM_318E && innerReadParameters);
    if (!serialOnly) {
        if (form == NET_FORM_318E && (ctl == CMD_MCU_START_SCAN || ctl == CMD_MCU_STOP_SCAN)) return 0;

        // The frame for a single-address node, re-addressed to DID 1 in a copy: the transmit
        // buffer keeps DID 255 for the other nodes and the serial line.
        std::array<std::uint8_t, FRAME_MAX_BYTES + 1> single{};
        std::memcpy(single.data(), tx_.data(), count);
        single[2] = LT300_DID;
        const FrameChecksums c = ComputeChecksums(single.data() + 2, n);
        single[n + 2] = c.xorByte;
        single[n + 3] = c.sum;

        int result = 1;
        bool kept = false;
        std::array<std::uint8_t, BROADCAST_REPLY_KEPT> keptReply{};
        for (unsigned node = 0; node <= LAST_NODE; ++node) {
            if (StopRequested()) return 0;   // cut short: it reached only some of the nodes
            const auto nd = static_cast<std::uint8_t>(node);
            if (gsm_->HasModemPort(nd)) continue;
            if (ShareLoad(share_->tcpNode[node]) == 0) continue;
            linkState_.store(LinkState::Waiting);
            mainFrame_.Show(IDI_LINK_WAITING);
            if (ShareLoad(share_->pollNode[node]) == 0) continue;

            const bool singleAddress = ShareLoad(share_->nodeType[node]) == CONTROLLER_TYPE_LT300;
            const std::uint32_t address = ShareLoad(share_->tcpAddress[node]);
            const std::int32_t port = ShareLoad(share_->tcpPort[node]);
            if (TcpTransact(singleAddress ? single.data() : tx_.data(), count, address, port)) {
                mainFrame_.Show(IDI_LINK_OK);
                // Named before it is kept, so that the kept reply carries the node number too.
                if (singleAddress) rx_[2] = nd;
                std::memcpy(keptReply.data(), rx_.data(), keptReply.size());
                kept = true;
            } else {
                mainFrame_.Show(IDI_LINK_ERROR);
                char text[BROADCAST_ERROR_MAX + 1];
                std::snprintf(text, sizeof text, "Tx Error to: %03u IP: %03u.%03u.%03u.%03u  Port: %04d", node,
                              (address >> 24) & 0xFFu, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                              address & 0xFFu, static_cast<int>(port));
                SetBroadcastError(text);
                result = 0;
            }
        }

        if (linkMode_.load() == LINK_TCPIP_ONLY) {
            rx_.fill(0);
            if (kept) std::memcpy(rx_.data(), keptReply.data(), keptReply.size());
            return result;
        }
    }

    if (linkMode_.load() == LINK_TCPIP_ONLY) return 0;
    return SerialTransact(count);
}
