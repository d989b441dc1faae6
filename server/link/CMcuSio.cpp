#include "server/link/CMcuSio.h"

#include "server/link/CModemInfo.h"
#include "server/link/DeviceSerialLine.h"
#include "server/link/ErrorLog.h"
#include "server/link/GsmChannels.h"
#include "server/link/MyTapi.h"
#include "server/link/TcpLink.h"
#include "server/link/RequestFileClient.h"
#include "server/link/RequestFileServer.h"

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

CMcuSio::CMcuSio(platform::Profile profile, Parts parts)
    : profile_(std::move(profile)),
      opener_(OrDefault<SerialOpener, DeviceSerialOpener>(std::move(parts.opener))),
      modemInfo_(std::move(parts.modemInfo)),
      gsm_(std::move(parts.gsm)),
      tcp_(std::move(parts.tcp)),
      client_(std::move(parts.client)),
      sleeper_(OrDefault<LinkSleeper, RealSleeper>(std::move(parts.sleeper))),
      ownEventStore_(!parts.events),
      events_(OrDefault<EventSink, NoEventSink>(std::move(parts.events))),
      requestFile_(std::move(parts.requestFile)),
      notifier_(OrDefault<EngineNotifier, NoEngineNotifier>(std::move(parts.notifier))),
      errorLog_(std::move(parts.errorLog)),
      clock_(parts.clock ? std::move(parts.clock) : std::make_shared<const platform::SystemClock>()),
      modemLine_(std::move(parts.modemLine)),
      share_(parts.share)
{
    // The request file, on the road of LINK_VIA_SERVER and served in the other modes.
    if (!client_) client_ = std::make_shared<RequestFileClient>(profile_, sleeper_);
    // Made in the body because it shares sleeper_, which has its final value only after the
    // initialiser list.
    if (!requestFile_) requestFile_ = std::make_shared<RequestFileServer>(sleeper_);
    // The GSM channels, the telephone modem's line and the modem list.
    if (!gsm_) {
        // The concrete pointer is kept beside gsm_ so that SetMainFrame can reach it; it stays
        // null when the caller supplied the GSM road.
        gsmChannels_ = std::make_shared<GsmChannels>(nullptr, clock_, sleeper_);
        gsmChannels_->SetNetworkFormSource([this] { return NetworkFormCopy(); });
        gsm_ = gsmChannels_;
    }
    if (!modemLine_) {
        tapi_ = std::make_shared<MyTapi>();
        modemLine_ = tapi_;
    }
    if (!modemInfo_) modemInfo_ = std::make_shared<CModemInfo>();
    // The error workbook and the TCP/IP road.
    std::shared_ptr<ErrorLog> log;
    // With a caller's error log, log stays null and the TcpLink below is built without one.
    if (!errorLog_) {
        log = std::make_shared<ErrorLog>(ErrorLog::Parts{{}, std::move(parts.systemErrors), clock_});
        errorLog_ = log;
    }
    if (!tcp_) {
        auto link = std::make_shared<TcpLink>(TcpLink::Parts{nullptr, log, sleeper_, {}});
        // Goes through the mainFrame_ slot at each call, so a frame set after construction is
        // reached too.
        link->SetIconSink([this](int id) { mainFrame_.Show(id); });
        tcp_ = std::move(link);
    }
}

// The serial line closes with its object; the link is normally closed by CloseLink before.
// A link thread that Stop did not end is ended and joined here, before anything it uses goes.
CMcuSio::~CMcuSio()
{
    if (linkThread_.joinable()) {
        // Cleared before the wake-up: a thread woken first could still read true and go back to
        // waiting, delaying the join.
        keepRunning_.store(false);
        WakeLinkThread();
        linkThread_.join();
    }
    ReleaseObjects();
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
    // A thread that has ended but was not joined is still joinable, so it also blocks the
    // exchange; on refusal no part has changed.
    if (threadRunning_.load() || linkThread_.joinable() || mapping_) return 0;
    opener_ = OrDefault<SerialOpener, DeviceSerialOpener>(std::move(parts.opener));
    modemInfo_ = OrDefault<ModemInfo, NoModemInfo>(std::move(parts.modemInfo));
    gsm_ = OrDefault<GsmRoad, NoGsmRoad>(std::move(parts.gsm));
    tcp_ = OrDefault<TcpRoad, NoTcpRoad>(std::move(parts.tcp));
    client_ = OrDefault<ClientRoad, NoClientRoad>(std::move(parts.client));
    sleeper_ = OrDefault<LinkSleeper, RealSleeper>(std::move(parts.sleeper));
    // Read before the next line moves parts.events away; afterwards the pointer would be null and
    // the flag true in every case.
    ownEventStore_ = !parts.events;
    events_ = OrDefault<EventSink, NoEventSink>(std::move(parts.events));
    requestFile_ = OrDefault<RequestFileService, NoRequestFileService>(std::move(parts.requestFile));
    notifier_ = OrDefault<EngineNotifier, NoEngineNotifier>(std::move(parts.notifier));
    errorLog_ = OrDefault<EngineErrorLog, NoEngineErrorLog>(std::move(parts.errorLog));
    clock_ = parts.clock ? std::move(parts.clock) : std::make_shared<const platform::SystemClock>();
    modemLine_ = OrDefault<ModemLine, NoModemLine>(std::move(parts.modemLine));
    // Unlike the other parts, an empty share keeps the present block instead of replacing it.
    if (parts.share) share_ = parts.share;
    return 1;
}

void CMcuSio::SetEventSink(std::shared_ptr<EventSink> sink)
{
    ownEventStore_ = false;
    events_ = sink ? std::move(sink) : std::make_shared<NoEventSink>();
}

std::string CMcuSio::LastBroadcastError() const
{
    // The text is copied out under the lock, so the caller's string is unaffected by a later
    // SetBroadcastError from another thread.
    std::lock_guard lock(broadcastErrorMutex_);
    return broadcastError_;
}

void CMcuSio::SetBroadcastError(std::string text)
{
    std::lock_guard lock(broadcastErrorMutex_);
    broadcastError_ = std::move(text);
}
