// The link thread: its start, its pass, its end. The mailboxes, the polling step and the
// clock setting are in LinkThreadMailboxes.cpp, LinkThreadPoll.cpp and LinkThreadClock.cpp.

#include "server/engine/CMcuSio.h"

#include "server/engine/LinkTimeouts.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// How far the thread raises its priority above the process's (nice steps).
constexpr int LINK_THREAD_NICE_RAISE = 2;

// Raised where the system allows it (it rarely does for an ordinary user); ignored otherwise.
void RaiseLinkThreadPriority()
{
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, self);
    if (current == -1 && errno != 0) return;
    ::setpriority(PRIO_PROCESS, self, current - LINK_THREAD_NICE_RAISE);
}

} // namespace

int SioThreadProc(CMcuSio& sio)
{
    RaiseLinkThreadPriority();
    // Nothing may leave the thread; an unexpected failure ends it as a stop would.
    try {
        sio.LinkThreadBegin();
        while (sio.LinkThreadPass()) {
        }
    } catch (...) {
        sio.SetThreadRunning(false);
    }
    return 0;
}

std::chrono::milliseconds CMcuSio::PassWait(std::int32_t pollIntervalMs)
{
    return std::max(std::chrono::milliseconds(pollIntervalMs), LINK_PASS_WAIT_MIN);
}

void CMcuSio::LinkThreadBegin()
{
    SetThreadRunning(true);
    mailboxesOnly_.store(false);
    nodeCursor_ = 1;
    if (share_) {
        ShareStore(share_->pollSuspend, 0);
        share_->threadId = static_cast<std::uint32_t>(::gettid());
    }
    sleeper_->Sleep(LINK_THREAD_START_WAIT);
    if (clockState_.clockCheck.load()) clockState_.clockSettingPending.store(true);
}

bool CMcuSio::LinkThreadPass()
{
    if (!share_ || !threadEvent_) {
        EndLinkThread();
        return false;
    }
    if (planChanged_.load()) DisconnectTcp();

    threadEvent_->Wait(PassWait(pollInterval_.load()));

    if (!keepRunning_.load()) {
        EndLinkThread();
        return false;
    }
    if (AcknowledgePause()) {
        sleeper_->Sleep(LINK_PAUSE_WAIT);
        return true;
    }

    const std::int32_t mode = linkMode_.load();
    if (mode != LINK_VIA_SERVER && requestFile_->Serve(*this)) return true;
    if (ServeMailboxes() || mailboxesOnly_.load()) return true;

    // The link gates. TCP/IP and GSM nodes are polled without a serial line.
    if (mode == LINK_MODEM) {
        if (!modemLine_->Connected()) {
            clockState_.passCounter.store(0);
            return true;
        }
    } else {
        if (!serialLine_) clockState_.passCounter.store(0);
        if (mode == LINK_VIA_SERVER) return true;   // a client of another server never polls
    }

    MatchClockSyncMinutes();
    CountPassForClock();
    if (!pollOn_.load() || ShareLoad(share_->pollSuspend) != 0) return true;
    PollingStep();
    return true;
}

void CMcuSio::EndLinkThread()
{
    CloseClientEvents();
    SetThreadRunning(false);
    if (serverEvent_) serverEvent_->Set();
}

int CMcuSio::DisconnectTcp()
{
    planChanged_.store(false);
    tcp_->Disconnect();
    return 1;
}

int CMcuSio::Exchange(const std::uint8_t* payload, std::size_t n)
{
    if (n > tx_.size() - PAYLOAD_OFFSET) return 0;
    std::copy(payload, payload + n, tx_.begin() + PAYLOAD_OFFSET);
    return SendFrame(n);
}
