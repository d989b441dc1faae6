#include "server/engine/CMcuSio.h"

#include "server/dialup/CModemInfo.h"
#include "server/engine/DeviceSerialLine.h"
#include "server/engine/LinkTimeouts.h"
#include "server/tcp/ErrorLog.h"
#include "server/dialup/GsmChannels.h"
#include "server/dialup/MyTapi.h"
#include "server/tcp/TcpLink.h"
#include "server/engine/RequestFileClient.h"
#include "server/engine/RequestFileServer.h"

#include <utility>

namespace {

template <class Iface, class Default>
std::shared_ptr<Iface> OrDefault(std::shared_ptr<Iface> given)
{
    if (given) return given;
    return std::make_shared<Default>();
}

} // namespace

CMcuSio::CMcuSio() : CMcuSio(platform::Profile("537Server"), Parts{}) {}

CMcuSio::CMcuSio(platform::Profile profile, Parts parts) : profile_(std::move(profile))
{
    ApplyParts(std::move(parts));
}

// Every empty part gets the engine's own: the real roads over the platform, the request file,
// the GSM channels, the telephone modem, the error workbook, or a silent stand-in.
void CMcuSio::ApplyParts(Parts parts)
{
    opener_ = OrDefault<SerialOpener, DeviceSerialOpener>(std::move(parts.opener));
    sleeper_ = OrDefault<LinkSleeper, RealSleeper>(std::move(parts.sleeper));
    clock_ = parts.clock ? std::move(parts.clock) : std::make_shared<const platform::SystemClock>();
    semaphoreWait_ = std::move(parts.semaphoreWait);
    answerWait_ = parts.answerWait > std::chrono::milliseconds(0) ? parts.answerWait : TRANSACT_ANSWER_WAIT;
    serialTimeouts_ = parts.serialTimeouts;
    ownEventStore_ = !parts.events;
    events_ = OrDefault<EventSink, NoEventSink>(std::move(parts.events));
    notifier_ = OrDefault<EngineNotifier, NoEngineNotifier>(std::move(parts.notifier));
    if (parts.share) share_ = parts.share;

    // The request file, on the road of LINK_VIA_SERVER and served in the other modes.
    client_ = parts.client ? std::move(parts.client) : std::make_shared<RequestFileClient>(profile_, sleeper_);
    requestFile_ = parts.requestFile ? std::move(parts.requestFile) : std::make_shared<RequestFileServer>(sleeper_);

    // The GSM channels, the telephone modem's line and the modem list.
    gsmChannels_.reset();
    gsm_ = std::move(parts.gsm);
    if (!gsm_) {
        gsmChannels_ = std::make_shared<GsmChannels>(nullptr, clock_, sleeper_);
        gsmChannels_->SetNetworkFormSource([this] { return NetworkFormCopy(); });
        gsmChannels_->SetStopCheck([this] { return StopRequested(); });
        gsm_ = gsmChannels_;
    }
    tapi_.reset();
    modemLine_ = std::move(parts.modemLine);
    if (!modemLine_) {
        tapi_ = std::make_shared<MyTapi>();
        modemLine_ = tapi_;
    }
    modemInfo_ = parts.modemInfo ? std::move(parts.modemInfo) : std::make_shared<CModemInfo>();

    // The error workbook, which also takes the TCP/IP road's socket errors.
    errorLog_ = std::move(parts.errorLog);
    if (!errorLog_) errorLog_ = std::make_shared<ErrorLog>(ErrorLog::Parts{{}, std::move(parts.systemErrors), clock_});
    tcp_ = std::move(parts.tcp);
    if (!tcp_) {
        auto link = std::make_shared<TcpLink>(
            TcpLink::Parts{nullptr, std::dynamic_pointer_cast<SocketErrorLog>(errorLog_), sleeper_, {}});
        link->SetIconSink([this](int id) { mainFrame_.Show(id); });
        tcp_ = std::move(link);
    }
}

// The serial line closes with its object; the link is normally closed by CloseLink before.
// A link thread that Stop did not end is ended and joined here, before anything it uses goes.
CMcuSio::~CMcuSio()
{
    if (linkThread_.joinable()) {
        keepRunning_.store(false);
        WakeLinkThread();
        linkThread_.join();
    }
    ReleaseObjects();
    if (gsmChannels_) gsmChannels_->SetStopCheck(nullptr);   // it refers to this engine
}

void CMcuSio::ShowSystemError(int code)
{
    errorLog_->ShowSystemError(code);
}

void CMcuSio::SetMainFrame(LinkIndicator* frame, PopupSink* popups)
{
    mainFrame_.Set(frame);
    if (gsmChannels_) gsmChannels_->SetMainFrame(frame, popups);
}

int CMcuSio::SetParts(Parts parts)
{
    if (threadRunning_.load() || linkThread_.joinable() || mapping_) return 0;
    ApplyParts(std::move(parts));
    return 1;
}

void CMcuSio::SetEventSink(std::shared_ptr<EventSink> sink)
{
    ownEventStore_ = false;
    events_ = sink ? std::move(sink) : std::make_shared<NoEventSink>();
}

std::string CMcuSio::LastBroadcastError() const
{
    std::lock_guard lock(broadcastErrorMutex_);
    return broadcastError_;
}

void CMcuSio::SetBroadcastError(std::string text)
{
    std::lock_guard lock(broadcastErrorMutex_);
    broadcastError_ = std::move(text);
}

bool CMcuSio::UpdateDutyFile(const MessageRecord& record)
{
    return share_ && events_->UpdateDutyFile(record);
}

void CMcuSio::SetEventBackup(bool on, const std::string& folder)
{
    if (share_ && events_) events_->SetBackup(on, folder);
}
