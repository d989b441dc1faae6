// When and how the link thread sets the controllers' clocks: the two clock-sync minutes of the
// day, the periodic setting after many passes, and the clock frames of each network form.
//
// A clock setting is pending from the thread's start (clock check on) and from a clock-sync
// request once the node scan has wrapped past node 254; it lasts for one whole scan, every
// polling step setting clocks first, and ends when the scan wraps with no request, be it in
// the node search or in the cursor's advance past a polled node 254.

#include "server/engine/CMcuSio.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerTypes.h"
#include "server/engine/LinkTimeouts.h"
#include "protocol/NetworkForm.h"

#include <array>
#include <limits>

namespace {

constexpr int MINUTES_PER_HOUR = 60;
// Network controllers whose clocks are set in form 0.
constexpr std::uint8_t LAST_NETWORK_CONTROLLER = 63;
constexpr std::uint8_t READER_KIND_537E = 1;
constexpr std::uint8_t ALL_NODES = 255;
// The relayed clock setting: inner DID, inner CTL and the seven clock bytes.
constexpr std::uint8_t RELAYED_CLOCK_LEN = 9;

} // namespace

void CMcuSio::MatchClockSyncMinutes()
{
    const std::int32_t minutes[] = {clockState_.syncMinute1.load(), clockState_.syncMinute2.load()};
    if (minutes[0] == 0 && minutes[1] == 0) return;
    const platform::LocalTime now = clock_->Now();
    const std::int32_t current = now.hour * MINUTES_PER_HOUR + now.minute;
    for (const std::int32_t m : minutes) {
        if (m == current && m != clockState_.lastMatchedMinute.load()) {
            clockState_.clockSyncRequest.store(true);
            clockState_.lastMatchedMinute.store(m);
        }
    }
}

void CMcuSio::CountPassForClock()
{
    if (!clockState_.clockCheck.load() || !pollOn_.load()) return;
    std::int32_t passes = clockState_.passCounter.load();
    if (passes < std::numeric_limits<std::int32_t>::max()) ++passes;
    // Raised as a clock-sync request, so that the setting covers one whole scan from its wrap
    // (a setting made pending in the middle of a scan would end at the wrap, and with the
    // node cursor past node 1 at every pass of the usual plans it would never start at all).
    if (passes > CLOCK_SYNC_PASSES) {
        passes = 0;
        clockState_.clockSyncRequest.store(true);
    }
    clockState_.passCounter.store(passes);
}

void CMcuSio::SetClocks(std::uint8_t node, std::int32_t form)
{
    const std::array<std::uint8_t, 7> t = platform::ControllerClockBytes(clock_->Now());
    // Replies are not examined: each setting is sent once.
    if (form == NET_FORM_5XX_6XXE) {
        const std::uint8_t ctl = UsesAltCommands(ShareLoad(share_->nodeType[node])) ? CMD_SET_CLOCK_ALT : CMD_SET_CLOCK;
        const std::uint8_t frame[] = {node, ctl, t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
        Exchange(frame, sizeof frame);
        return;
    }
    if (form != NET_FORM_318E) return;   // forms 2 and 3 set no clock
    for (unsigned k = 0; k <= LAST_NETWORK_CONTROLLER; ++k) {
        if (StopRequested()) return;   // between controllers: a stopped scan is always restarted
        ServeMailboxesBetween();       // a waiting request does not wait for 64 controllers
        if (ShareLoad(share_->pollNode[k]) == 0 || ShareLoad(share_->tcpNode[k]) != 0) continue;
        const auto nc = static_cast<std::uint8_t>(k);
        const std::uint8_t stop[] = {nc, CMD_MCU_STOP_SCAN};
        Exchange(stop, sizeof stop);
        if (ShareLoad(share_->readerType[k]) == READER_KIND_537E) {
            const std::uint8_t relayed[] = {nc,   CMD_RELAY, RELAYED_CLOCK_LEN, ALL_NODES, CMD_SET_CLOCK, t[0],
                                            t[1], t[2],      t[3],              t[4],      t[5],          t[6]};
            Exchange(relayed, sizeof relayed);
        }
        const std::uint8_t start[] = {nc, CMD_MCU_START_SCAN};
        Exchange(start, sizeof start);
    }
}
