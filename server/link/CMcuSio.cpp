#include "server/link/CMcuSio.h"

#include "server/link/DeviceSerialLine.h"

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
      modemInfo_(OrDefault<ModemInfo, NoModemInfo>(std::move(parts.modemInfo))),
      gsm_(OrDefault<GsmRoad, NoGsmRoad>(std::move(parts.gsm))),
      tcp_(OrDefault<TcpRoad, NoTcpRoad>(std::move(parts.tcp))),
      client_(OrDefault<ClientRoad, NoClientRoad>(std::move(parts.client))),
      sleeper_(OrDefault<LinkSleeper, RealSleeper>(std::move(parts.sleeper))),
      modemLine_(OrDefault<ModemLine, NoModemLine>(std::move(parts.modemLine))),
      share_(parts.share)
{
}

// The serial line closes with its object; the link is normally closed by CloseLink before.
CMcuSio::~CMcuSio() = default;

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
