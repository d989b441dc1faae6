#include "server/app/EngineWiring.h"

#include "server/link/CModemInfo.h"
#include "server/link/ErrorLog.h"
#include "server/link/GsmChannels.h"
#include "server/link/MyTapi.h"
#include "server/link/TcpLink.h"

struct EngineWiring::Impl {
    std::shared_ptr<ErrorLog> errorLog;
    std::shared_ptr<TcpLink> tcp;
    std::shared_ptr<GsmChannels> gsm;
    std::shared_ptr<MyTapi> tapi;
    // The TCP/IP road's own way to the frame's tray icon, set and withdrawn with the engine's.
    LinkIndicatorSlot tcpIcons;
    std::unique_ptr<SioAppEngine> engine;
};

EngineWiring::EngineWiring(CMcuSio& sio, std::shared_ptr<ShellNotifier> notifier) : impl_(std::make_unique<Impl>())
{
    Impl& m = *impl_;
    ErrorLog::Parts logParts;
    logParts.notifier = notifier;
    m.errorLog = std::make_shared<ErrorLog>(logParts);
    TcpLink::Parts tcpParts;
    tcpParts.log = m.errorLog;
    m.tcp = std::make_shared<TcpLink>(tcpParts);
    m.tcp->SetIconSink([&slot = m.tcpIcons](int id) { slot.Show(id); });
    m.gsm = std::make_shared<GsmChannels>();
    m.gsm->SetNetworkFormSource([&sio] { return sio.NetworkFormCopy(); });
    m.tapi = std::make_shared<MyTapi>();

    CMcuSio::Parts parts;
    parts.modemInfo = std::make_shared<CModemInfo>();
    parts.modemLine = m.tapi;
    parts.gsm = m.gsm;
    parts.tcp = m.tcp;
    parts.notifier = notifier;
    parts.errorLog = m.errorLog;
    sio.SetParts(std::move(parts));

    m.engine = std::make_unique<SioAppEngine>(
        sio, [tapi = m.tapi] { return tapi->StateText(); },
        [&m](LinkIndicator* icons, PopupSink* popups) {
            m.tcpIcons.Set(icons);
            m.gsm->SetMainFrame(icons, popups);
        });
}

EngineWiring::~EngineWiring() = default;

AppEngine& EngineWiring::Engine()
{
    return *impl_->engine;
}
