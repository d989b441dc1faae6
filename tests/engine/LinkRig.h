#pragma once
// An engine on fake roads, in its own test folders: a profile, a ShareBlock in memory, and
// recorders for icons and waits. Build() makes the engine once the profile is set up.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/NetworkForm.h"
#include "tests/engine/LinkFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace linkfakes {

struct LinkRig {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FakeModemInfo> modemInfo;
    std::shared_ptr<FakeModemLine> modem = std::make_shared<FakeModemLine>();
    std::shared_ptr<FakeGsmRoad> gsm = std::make_shared<FakeGsmRoad>();
    std::shared_ptr<FakeTcpRoad> tcp = std::make_shared<FakeTcpRoad>();
    std::shared_ptr<FakeClientRoad> client = std::make_shared<FakeClientRoad>();
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<RecordingIndicator> indicator;

    explicit LinkRig(std::string modemName = {}) : modemInfo(std::make_shared<FakeModemInfo>(std::move(modemName)))
    {
        share->networkForm = NET_FORM_5XX_6XXE;
    }

    void Build()
    {
        CMcuSio::Parts parts;
        parts.opener = opener;
        parts.modemInfo = modemInfo;
        parts.modemLine = modem;
        parts.gsm = gsm;
        parts.tcp = tcp;
        parts.client = client;
        parts.sleeper = sleeper;
        parts.share = share.get();
        sio = std::make_unique<CMcuSio>(profile, parts);
        indicator = std::make_unique<RecordingIndicator>(sio.get());
        sio->SetMainFrame(indicator.get());
    }

    // Sets Comm/Port (nullopt: leaves it missing), builds the engine and opens the link.
    int Open(const std::optional<std::string>& port, std::set<std::string> openable = {"COM1"})
    {
        if (port) profile.WriteString("Comm", "Port", *port);
        opener->openable = std::move(openable);
        Build();
        return sio->OpenLink();
    }

    // The line opened as `com`, or null.
    LineLog* Line(const std::string& com = "COM1")
    {
        auto it = opener->logs.find(com);
        return it == opener->logs.end() ? nullptr : it->second.get();
    }

    // Puts the payload at position 2 of the transmit buffer and sends it.
    int Send(const std::string& payloadHex)
    {
        const auto p = testsupport::FromHex(payloadHex);
        std::memcpy(sio->TransmitBuffer() + CMcuSio::PAYLOAD_OFFSET, p.data(), p.size());
        return sio->SendFrame(p.size());
    }

    std::string Rx(std::size_t n) const { return testsupport::ToHex(sio->ReceiveBuffer(), n); }

    void TcpNode(std::uint8_t node, std::uint32_t address, std::int32_t port, bool polled = true, int type = 0)
    {
        share->tcpNode[node] = 1;
        share->tcpAddress[node] = address;
        share->tcpPort[node] = port;
        share->pollNode[node] = polled ? 1 : 0;
        share->nodeType[node] = type;
    }
};

} // namespace linkfakes
