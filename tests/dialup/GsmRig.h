#pragma once
// The GSM road on a scripted PeloxComm with a fake clock: node 9 is a GSM node on COM3 that
// dials "ATD0912345678" on Mondays at 08:30 (slot 0) and 12:00 (slot 1).

#include "platform/Clock.h"
#include "protocol/ControllerFrame.h"
#include "server/dialup/GsmChannels.h"
#include "protocol/NetworkForm.h"
#include "tests/dialup/GsmFakes.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Hex.h"

#include <memory>
#include <string>
#include <vector>

namespace gsmfakes {

inline constexpr int SUNDAY = 1;
inline constexpr int MONDAY = 2;
inline constexpr int TUESDAY = 3;
inline constexpr std::uint8_t GSM_NODE = 9;
inline constexpr char GSM_DIAL[] = "ATD0912345678";
inline constexpr char GSM_DIAL_LOGGED[] = "W ATD0912345678\\r\\n";

inline std::vector<std::uint8_t> Framed(const std::string& bodyHex)
{
    const auto body = testsupport::FromHex(bodyHex);
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), false));
    return f;
}

struct GsmRig {
    std::shared_ptr<FakePeloxComm> comm = std::make_shared<FakePeloxComm>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::shared_ptr<FakeWorkbook> workbook = std::make_shared<FakeWorkbook>();
    RecordingShell shell;
    std::int32_t form = NET_FORM_5XX_6XXE;
    std::unique_ptr<GsmChannels> road;
    std::vector<std::uint8_t> rx = std::vector<std::uint8_t>(8192);

    GsmRig()
    {
        // No table file: the channels are set up by hand.
        road = std::make_unique<GsmChannels>(comm, clock, sleeper,
                                             GsmChannels::Table{workbook, [] { return std::filesystem::path(); }});
        road->Start();
        road->SetMainFrame(&shell, &shell);
        road->SetNetworkFormSource([this] { return form; });
        AddNode(GSM_NODE, 3, GSM_DIAL);
        Node().SetDialTime(GsmDialTimeIndex(MONDAY, 0), 8 * 60 + 30);
        Node().SetDialTime(GsmDialTimeIndex(MONDAY, 1), 12 * 60);
        // The controller answers every request with RSP_ACK.
        comm->framed = [](const std::uint8_t* req, std::size_t) {
            return Framed(testsupport::ToHex(req, 1) + " 01");
        };
        At(MONDAY, 9, 0);
    }

    CGsmChannel& Node(std::uint8_t n = GSM_NODE) { return road->Channel(n); }

    void AddNode(std::uint8_t node, int port, const std::string& dial)
    {
        road->Channel(node).SetModem(port, node);
        road->Channel(node).SetDialText(dial);
    }

    void At(int weekday, int hour, int minute)
    {
        clock->Set(platform::LocalTime{2024, 5, 20, hour, minute, 0, 0, weekday});
    }

    // The modem answers the two set-up commands, the dial with connect (or NO CARRIER) and
    // "+++" with OK.
    void Modem(bool dialConnects, const std::string& dial = GSM_DIAL)
    {
        comm->raw.clear();
        comm->Script("ATV0+CHUP\r\n", {"ATV0+CHUP\r0\r"});
        comm->Script("AT+CSNS=4\r\n", {"AT+CSNS=4\r0\r"});
        comm->Script(dial + "\r\n", {dial + "\r", dialConnects ? "1\r" : "3\r"});
        comm->Script("+++", {"0\r"});
    }

    int Send(const std::string& payloadHex, std::uint8_t node = GSM_NODE)
    {
        const auto p = testsupport::FromHex(payloadHex);
        return road->Transact(node, p.data(), p.size(), rx.data(), rx.size());
    }

    int Dials(const std::string& logged = GSM_DIAL_LOGGED) const { return comm->Count(logged); }

    // The road's own failure popups (not the channel's dialling popups).
    std::vector<Popup> FailurePopups() const
    {
        std::vector<Popup> out;
        for (const auto& p : shell.Popups())
            if (p.title == "GSM connect failed !") out.push_back(p);
        return out;
    }

    void ClearRecords()
    {
        comm->log.clear();
        std::lock_guard lock(shell.mutex);
        shell.icons.clear();
        shell.popups.clear();
    }
};

} // namespace gsmfakes
