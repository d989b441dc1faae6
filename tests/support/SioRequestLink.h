#pragma once
// What the tools' tests and tools over the real engine share: the request link straight to a
// CMcuSio's Transact, a sleeper that never waits, and the engine started on a simulated line.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "server/road/LinkSleeper.h"
#include "server/dialogs/RequestLink.h"
#include "tests/support/TestEnv.h"

#include <cstdint>
#include <filesystem>
#include <memory>

class SioLink final : public RequestLink {
public:
    explicit SioLink(CMcuSio& sio) : sio_(sio) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return sio_.Transact(len, request, reply);
    }
    int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                             std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop) override
    {
        return sio_.Transact(len, request, reply, std::move(stop));
    }

private:
    CMcuSio& sio_;
};

class NoWait final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};

// The line's time-outs on a simulated line. The simulator writes a reply at once and in one
// piece, so a 10 ms byte gap ends each read soon after it, and a node that has not answered
// within 400 ms is silent: not the seconds a real line grants, but still ample for a loaded
// machine's simulator.
inline constexpr LineTimeouts SIM_LINE_TIMEOUTS{{std::chrono::milliseconds(10), std::chrono::milliseconds(0),
                                                std::chrono::milliseconds(400)},
                                               SERIAL_WRITE_TOTAL_PER_BYTE, SERIAL_WRITE_TOTAL_CONSTANT};

// The engine on the line linked as COM1 to `slave`: the data folder of `env`, polling off (only
// the caller's requests on the line), no start wait, the line's time-outs `timeouts`; started at
// network form `form` with no node polled, its link thread running. Null when a step failed.
inline std::unique_ptr<CMcuSio> StartSioOnLine(const testsupport::TestEnv& env, const std::filesystem::path& slave,
                                               std::int32_t form, const LineTimeouts& timeouts = SIM_LINE_TIMEOUTS)
{
    env.LinkDevice("COM1", slave);
    std::filesystem::create_directories(env.DataDir());
    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteString("Comm", "Poll", "0");
    CMcuSio::Parts parts;
    parts.sleeper = std::make_shared<NoWait>();
    parts.serialTimeouts = timeouts;
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    if (sio->OpenLink() != 1 || sio->Start() != 1) return nullptr;
    ShareBlock& share = *sio->Share();
    share.networkForm = form;
    for (auto& p : share.pollNode) p = 0;
    if (sio->RunLinkThread() != 1) return nullptr;
    return sio;
}
