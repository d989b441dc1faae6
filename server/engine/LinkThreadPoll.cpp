// The link thread's polling step: the next polled node, its clock when a setting is pending,
// its event polled, stored and deleted, its failures counted, and in network form 0 the
// readers behind it polled through the network controller.

#include "server/engine/CMcuSio.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerTypes.h"
#include "protocol/ControllerRequest.h"
#include "server/engine/LinkTimeouts.h"
#include "records/MessageRecord.h"
#include "protocol/NetworkForm.h"

namespace {

constexpr unsigned LAST_NODE = 254;   // node 255 addresses all and is never polled
constexpr std::uint8_t FAILS_LOST = 3;

struct FormCommands {
    std::uint8_t poll;
    std::uint8_t del;
};
// By network form 0..3.
constexpr FormCommands FORM_COMMANDS[] = {
    {CMD_POLL_EVENT, CMD_DELETE_EVENT},
    {CMD_POLL_EVENT, CMD_DELETE_EVENT},
    {CMD_POLL_EVENT_NET, CMD_DELETE_EVENT_NET},
    {CMD_POLL_EVENT_NET, CMD_DELETE_EVENT_NET},
};
constexpr std::int32_t FORM_COUNT = sizeof FORM_COMMANDS / sizeof FORM_COMMANDS[0];

// A reply of this LEN whose frame byte 6 is 0x33 is no event.
constexpr std::uint8_t NOT_EVENT_LEN = 39;
constexpr std::size_t NOT_EVENT_BYTE = 6;
constexpr std::uint8_t NOT_EVENT_MARK = 0x33;
// Outside form 0 an event's reply is at least this long.
constexpr std::uint8_t EVENT_MIN_LEN = 23;
// A reader's reply above this LEN is an event.
constexpr std::uint8_t READER_EVENT_MIN_LEN = 24;
// Kind of the readers behind a network controller that take the door-controller commands.
constexpr std::uint8_t READER_KIND_537E = 1;
// Relayed request lengths (inner DID, inner CTL and data).
constexpr std::uint8_t RELAYED_POLL_LEN = 2;
constexpr std::uint8_t RELAYED_DELETE_LEN = 5;

// Receive-buffer positions of the reply frame; a relayed reply has the inner LEN in place of
// the DID, and the inner DID one byte later.
constexpr std::size_t RX_LEN = 1;
constexpr std::size_t RX_DID = 2;
constexpr std::size_t RX_CODE = 3;
constexpr std::size_t RX_INNER_DID = 3;

} // namespace

void CMcuSio::PollingStep()
{
    // The form comes from the block, which any client can write.
    const std::int32_t form = ShareLoad(share_->networkForm);
    if (form < 0 || form >= FORM_COUNT) return;
    const FormCommands cmds = FORM_COMMANDS[form];

    std::uint8_t s = 0;
    if (!ChooseNode(s)) return;   // no polled node: nothing to do this pass
    const bool gsmNode = gsm_->HasModemPort(s);
    if (clockState_.clockSettingPending.load() && ShareLoad(share_->pollNode[s]) != 0 && !gsmNode) SetClocks(s, form);
    if (StopRequested()) return;

    // Poll; an event whose date is invalid is polled again, and each reply judged anew.
    bool good = false;
    bool event = false;
    bool statusFrame = false;   // the frame a controller answers in place of an event
    bool kept = false;   // an event that was not stored, and so not deleted
    for (int rePolls = 0;;) {
        const std::uint8_t poll[] = {s, cmds.poll};
        // A late reply of another node is no reply of this one: storing it as this node's and
        // deleting would lose this node's event unread. A GSM call reaches its node alone.
        good = Exchange(poll, sizeof poll) == 1 && (gsmNode || rx_[RX_DID] == s);
        const std::uint8_t len = rx_[RX_LEN];
        statusFrame = good && len == NOT_EVENT_LEN && rx_[NOT_EVENT_BYTE] == NOT_EVENT_MARK;
        event = good && !statusFrame && (form == NET_FORM_318E || len >= EVENT_MIN_LEN);
        if (!event) break;
        const EventSinkResult r = events_->StoreEvent(s, {rx_.data() + RX_LEN, static_cast<std::size_t>(len) + 1}, rePolls);
        if (r == EventSinkResult::RePoll && rePolls < EVENT_REPOLLS_MAX && !StopRequested()) {
            ++rePolls;
            continue;
        }
        kept = !MayDeleteEvent(r);
        if (!kept) {
            const std::uint8_t del[] = {s, cmds.del, 'D', 'E', 'L'};
            const bool acknowledged = Exchange(del, sizeof del) == 1 && (gsmNode || rx_[RX_DID] == s);
            events_->DeleteAnswered(s, acknowledged);
        }
        break;
    }

    if (event) {
        NodeAnswered(s);
        // A kept event comes again at every poll: for the GSM rules it is an empty poll, or
        // the call would never end and no other node be polled.
        if (gsmNode && kept && gsm_->AfterEmptyPoll(s)) return;
        if (gsmNode && !kept) {
            gsm_->AfterPollEvent(s);   // the scan stays on the node
            return;
        }
    } else {
        if (gsmNode && gsm_->AfterEmptyPoll(s)) return;
        const std::uint8_t code = rx_[RX_CODE];
        // The status frame is an answer too: a controller that gives it at every poll is not lost.
        if (good && (code == RSP_ACK || statusFrame ||
                     (code == RSP_NO_EVENT_ALT && UsesAltCommands(ShareLoad(share_->nodeType[s])))))
            NodeAnswered(s);
        else
            NodeFailed(s);
    }

    if (form == NET_FORM_318E) PollReaders(s);
    AdvanceCursor(s);
}

bool CMcuSio::ChooseNode(std::uint8_t& chosen)
{
    unsigned cursor = nodeCursor_ > LAST_NODE ? 0 : nodeCursor_;
    // One look at each node number at most: a plan without a polled node ends the search.
    for (unsigned looked = 0; looked <= LAST_NODE; ++looked) {
        if (ShareLoad(share_->pollNode[cursor]) != 0) {
            nodeCursor_ = static_cast<std::uint8_t>(cursor);
            chosen = nodeCursor_;
            return true;
        }
        if (++cursor > LAST_NODE) {
            cursor = 0;
            clockState_.clockSettingPending.store(clockState_.clockSyncRequest.exchange(false));
        }
    }
    nodeCursor_ = static_cast<std::uint8_t>(cursor);
    return false;
}

void CMcuSio::AdvanceCursor(std::uint8_t polled)
{
    unsigned next = static_cast<unsigned>(polled) + 1;
    // The same wrap as the node search's: with node 254 polled the search never wraps, so a
    // pending setting must end (or a request start one) here.
    if (next > LAST_NODE) {
        next = 0;
        clockState_.clockSettingPending.store(clockState_.clockSyncRequest.exchange(false));
    }
    nodeCursor_ = static_cast<std::uint8_t>(next);
}

void CMcuSio::NodeAnswered(std::uint8_t node)
{
    if (ShareLoad(share_->failCount[node]) >= FAILS_LOST) events_->WriteSystemRecord(node, EV_NODE_BACK);
    ShareStore<std::uint8_t>(share_->failCount[node], 0);
}

void CMcuSio::NodeFailed(std::uint8_t node)
{
    const std::uint8_t fails = ShareLoad(share_->failCount[node]);
    if (fails >= FAILS_LOST) return;
    ShareStore(share_->failCount[node], static_cast<std::uint8_t>(fails + 1));
    if (fails + 1 == FAILS_LOST) events_->WriteSystemRecord(node, EV_NODE_LOST);
}

void CMcuSio::PollReaders(std::uint8_t controller)
{
    for (std::size_t k = 0; k < LAST_NODE; ++k) {
        // Each silent reader costs a whole exchange: neither a stop nor a pause asked for may
        // wait for all of them, nor a waiting request, which is served between two readers.
        if (ShareLoad(share_->networkForm) != NET_FORM_318E || StopRequested() || pause_.load()) return;
        ServeMailboxesBetween();
        const std::uint8_t sub = ShareLoad(share_->subNode[controller][k]);
        if (sub == 0) continue;
        const bool kind537 = ShareLoad(share_->readerType[controller]) == READER_KIND_537E;
        const std::uint8_t poll[] = {controller, CMD_RELAY, RELAYED_POLL_LEN, sub,
                                     kind537 ? CMD_POLL_EVENT : CMD_POLL_EVENT_NET};
        if (Exchange(poll, sizeof poll) != 1) continue;
        if (rx_[RX_INNER_DID] != sub && !gsm_->HasModemPort(sub)) continue;   // another reader's reply
        const std::uint8_t len = rx_[RX_LEN];
        if (len <= READER_EVENT_MIN_LEN) continue;
        if (!events_->StoreReaderEvent(controller, sub, {rx_.data() + RX_LEN, static_cast<std::size_t>(len) + 1}))
            continue;
        const std::uint8_t del[] = {controller, CMD_RELAY, RELAYED_DELETE_LEN, sub,
                                    kind537 ? CMD_DELETE_EVENT : CMD_DELETE_EVENT_NET, 'D', 'E', 'L'};
        const bool acknowledged =
            Exchange(del, sizeof del) == 1 && (rx_[RX_INNER_DID] == sub || gsm_->HasModemPort(sub));
        events_->ReaderDeleteAnswered(controller, sub, acknowledged);
    }
}
