/*
 * Simulates a controller that answers some commands itself and relays others to sub-nodes attached
 * behind it. Answer takes a request body without framing and picks the handler by its command
 * byte; an empty result means no reply. Relay unpacks an inner request, passes it to the addressed
 * sub-nodes and wraps the first usable answer, keeping that sub-node's frame fault for
 * TakeFrameFault to fetch afterwards. The mutex guards the tables and counters, and Relay releases
 * it while sub-nodes answer.
 */
#include "sim/SimNetworkController.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/ControllerRequest.h"

#include <algorithm>
#include <utility>

namespace {

// Offsets in a CMD_RELAY request body: DID, 0x47, inner length, inner DID, inner CTL, data.
constexpr std::size_t RELAY_INNER_LEN_AT = 2;
constexpr std::size_t RELAY_INNER_AT = 3;

} // namespace

// The channel with the controller's own number is entered as type 318, if the table reaches that
// far.
SimNetworkController::SimNetworkController(std::uint8_t number) : SimNode(number), memory_(number)
{
    if (number < SIM_CHANNELS) channels_[number] = SIM_CHANNEL_TYPE_318;
}

void SimNetworkController::AttachSubNode(std::shared_ptr<SimNode> node)
{
    if (!node) return;
    std::lock_guard lock(mutex_);
    if (std::find(subNodes_.begin(), subNodes_.end(), node) == subNodes_.end())
        subNodes_.push_back(std::move(node));
}

void SimNetworkController::SetChannelType(std::uint8_t channel, std::uint8_t type)
{
    if (channel >= SIM_CHANNELS) return;
    std::lock_guard lock(mutex_);
    channels_[channel] = type;
}

void SimNetworkController::SetSubNodeState(std::uint8_t sub, std::uint8_t state)
{
    std::lock_guard lock(mutex_);
    subNodeStates_[sub] = state;
}

void SimNetworkController::ClearSubNodeState(std::uint8_t sub)
{
    std::lock_guard lock(mutex_);
    // A negative value means no forced state, so ChannelStatus goes by whether the sub-node is
    // attached.
    subNodeStates_[sub] = -1;
}

// Reports one state byte for each sub-node in a range given as first and count. A state set by
// SetSubNodeState wins; otherwise an attached sub-node gives 0 and a missing one FAILING. With
// only sub-node 3 attached and nothing forced, the request 3, 2 gives 0x00, 0x83.
std::vector<std::uint8_t> SimNetworkController::ChannelStatus(const std::uint8_t* data, std::size_t len) const
{
    constexpr std::uint8_t FAILING = 0x83;
    if (len != 2) return Reply(RSP_ERROR);
    const std::size_t first = data[0];
    const std::size_t count = data[1];
    // The 2 stands for the number and code bytes that Reply puts before the states.
    if (count == 0 || first + count > subNodeStates_.size() || count + 2 > FRAME_MAX_BODY) return Reply(RSP_ERROR);
    std::vector<std::uint8_t> states(count);
    std::lock_guard lock(mutex_);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t sub = first + k;
        if (subNodeStates_[sub] >= 0) {
            states[k] = static_cast<std::uint8_t>(subNodeStates_[sub]);
            continue;
        }
        const bool attached = std::any_of(subNodes_.begin(), subNodes_.end(),
                                          [&](const auto& node) { return node->Number() == sub; });
        states[k] = attached ? 0 : FAILING;
    }
    return Reply(RSP_DATA, states.data(), states.size());
}

bool SimNetworkController::Scanning() const
{
    std::lock_guard lock(mutex_);
    return scanning_;
}

int SimNetworkController::Relays() const
{
    std::lock_guard lock(mutex_);
    return relays_;
}

int SimNetworkController::ScanStops() const
{
    std::lock_guard lock(mutex_);
    return scanStops_;
}

int SimNetworkController::ScanStarts() const
{
    std::lock_guard lock(mutex_);
    return scanStarts_;
}

// Builds a reply body of own number, code and data, without framing. It doesn't lock mutex_, as
// several callers already hold it.
std::vector<std::uint8_t> SimNetworkController::Reply(std::uint8_t code, const std::uint8_t* data,
                                                      std::size_t n) const
{
    std::vector<std::uint8_t> r(2 + n);
    r[0] = Number();
    r[1] = code;
    std::copy(data, data + n, r.begin() + 2);
    return r;
}

// A malformed relay request gets an error reply, or silence when it was broadcast.
std::vector<std::uint8_t> SimNetworkController::Relay(const std::uint8_t* body, std::size_t n, bool broadcast)
{
    // The inner request is as long as its length byte says; bytes after it are not handed on
    // (the network reader's parameter read carries one there).
    const std::size_t innerLen = n > RELAY_INNER_LEN_AT ? body[RELAY_INNER_LEN_AT] : 0;
    // The length test comes first: a body too short to hold the length byte gives innerLen 0 and
    // stops there, before n - RELAY_INNER_AT could wrap. For n = 8 the inner request may have up
    // to 5 bytes.
    if (innerLen < FRAME_MIN_BODY || innerLen > n - RELAY_INNER_AT)
        return broadcast ? std::vector<std::uint8_t>{} : Reply(RSP_ERROR);
    const std::uint8_t* inner = body + RELAY_INNER_AT;
    const std::uint8_t innerDid = inner[0];

    std::vector<std::shared_ptr<SimNode>> nodes;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy of the list, so mutex_ is free while the sub-nodes answer.
        nodes = subNodes_;
    }
    // Every addressed sub-node acts on the request; the first answer is the one relayed.
    std::vector<std::uint8_t> answer;
    bool reached = false;
    for (const auto& node : nodes) {
        if (innerDid != SIM_BROADCAST && node->Number() != innerDid) continue;
        reached = true;
        auto r = node->Answer(inner, innerLen);
        // Taken from each node asked, even if its answer is not used, so that the fault can't
        // stick to a later reply.
        const SimFaultKind fault = node->TakeFrameFault();
        if (answer.empty() && r.size() >= FRAME_MIN_BODY) {
            answer = std::move(r);
            std::lock_guard lock(mutex_);
            relayedFault_ = fault;   // a sub-node's broken frame reaches the line as this one's
        }
        if (innerDid != SIM_BROADCAST) break;
    }
    if (reached) {
        std::lock_guard lock(mutex_);
        // Counts once per request that reached a sub-node, however many heard it and even if none
        // answered.
        ++relays_;
    }
    // The relayed reply must fit one frame behind the extra length byte.
    if (answer.empty() || answer.size() + 1 > FRAME_MAX_BODY) return {};
    std::vector<std::uint8_t> out;
    out.reserve(answer.size() + 1);
    // For an answer of 5 bytes the length byte is 7 and the relayed data 6 bytes long.
    out.push_back(static_cast<std::uint8_t>(answer.size() + 2));   // the inner reply's own LEN
    out.insert(out.end(), answer.begin(), answer.end());
    return out;
}

// Hands the fault out once and clears it, so it affects a single reply.
SimFaultKind SimNetworkController::TakeFrameFault()
{
    std::lock_guard lock(mutex_);
    return std::exchange(relayedFault_, SimFaultKind::None);
}

// The commands tested before the broadcast check are also answered when broadcast; the later ones
// then get no reply.
std::vector<std::uint8_t> SimNetworkController::Answer(const std::uint8_t* body, std::size_t n)
{
    if (body == nullptr || n < FRAME_MIN_BODY) return {};
    const bool broadcast = body[0] == SIM_BROADCAST;
    const std::uint8_t ctl = body[1];
    const std::uint8_t* data = body + 2;
    const std::size_t len = n - 2;

    if (ctl == CMD_RELAY) return Relay(body, n, broadcast);
    if (ctl == CMD_POLL_EVENT) {
        // With nothing stored the 318E answers its poll with its 39-byte status frame, which
        // carries 0x33 at frame byte 6 (data byte 2): that is how a poller tells it from an event.
        std::array<std::uint8_t, SIM_318_STATUS_DATA> status{};
        status[2] = SIM_318_NO_EVENT_MARK;
        return Reply(RSP_DATA, status.data(), status.size());
    }
    // Acknowledged without any change, as no events are stored here.
    if (ctl == CMD_DELETE_EVENT) return Reply(RSP_ACK);
    if (ctl == CMD_MCU_STOP_SCAN || ctl == CMD_MCU_START_SCAN) {
        std::lock_guard lock(mutex_);
        scanning_ = ctl == CMD_MCU_START_SCAN;
        // Counts each command, also one that repeats the current scan state.
        ++(scanning_ ? scanStarts_ : scanStops_);
        return Reply(RSP_ACK);
    }
    // No data asks for the whole table, two bytes for a part: 4, 3 gives channels 4 to 6. The sum
    // is formed in std::size_t, so 200 + 100 is 300 and is refused rather than wrapping in a byte.
    if (ctl == CMD_MCU_READ_NODE_TABLE) {
        std::size_t first = 0, count = SIM_CHANNELS;
        if (len == 2) {
            first = data[0];
            count = data[1];
        } else if (len != 0) {
            return Reply(RSP_ERROR);
        }
        if (first + count > SIM_CHANNELS) return Reply(RSP_ERROR);
        std::lock_guard lock(mutex_);
        return Reply(RSP_DATA, channels_.data() + first, count);
    }
    if (broadcast) return {};
    if (ctl == CMD_MCU_READ_CHANNEL_STATUS) return ChannelStatus(data, len);
    // Commands not handled above go to the controller's memory; what that doesn't handle either
    // ends in an error reply.
    if (auto own = memory_.Handle(ctl, data, len)) return Reply(own->code, own->data.data(), own->data.size());
    return Reply(RSP_ERROR);
}
