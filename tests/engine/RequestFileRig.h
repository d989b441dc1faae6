#pragma once
// Two servers on one request file, in virtual time: a serving engine on a scripted serial line
// with the real RequestFileServer, and a client engine in LINK_VIA_SERVER with the real
// RequestFileClient. The client's waits go through a VirtualSleeper that runs what a test
// scheduled once the virtual clock reaches it (the serving side answering at 200 ms, the file
// disappearing ...), so the 6 s of the client's wait take no time. Each test owns its folders.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "server/engine/ClientEventRecord.h"
#include "protocol/ControllerFrame.h"
#include "protocol/NetworkForm.h"
#include "server/engine/RequestFileClient.h"
#include "server/engine/RequestFileServer.h"
#include "tests/engine/LinkFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace reqfile {

using std::chrono::milliseconds;

// Virtual time: each wait moves the clock on, then the actions that have come due run, in
// the order of their times.
class VirtualSleeper final : public LinkSleeper {
public:
    void Sleep(milliseconds d) override
    {
        now += d;
        waits.push_back(d);
        while (!due_.empty() && due_.begin()->first <= now) {
            auto action = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            action();
        }
    }
    void At(milliseconds t, std::function<void()> action) { due_.emplace(t, std::move(action)); }
    int Count(milliseconds d) const { return static_cast<int>(std::count(waits.begin(), waits.end(), d)); }

    milliseconds now{0};
    std::vector<milliseconds> waits;

private:
    std::multimap<milliseconds, std::function<void()>> due_;
};

// The controllers on the serving server's serial line: each written frame runs `during` (the
// test's way into the middle of an exchange), then gets the reply frame of `answer` (DID, code,
// data in hex; "" is silence).
struct ControllerScript {
    std::function<std::string(const std::vector<std::uint8_t>& frame)> answer;
    std::function<void()> during;
    std::vector<std::string> writes;   // every frame written, hex
};

class ScriptOpener final : public linkfakes::AnsweringOpener {
public:
    explicit ScriptOpener(std::shared_ptr<ControllerScript> s)
        : AnsweringOpener([s](const std::vector<std::uint8_t>& frame) {
              s->writes.push_back(testsupport::ToHex(frame));
              if (s->during) s->during();
              const std::string body = s->answer ? s->answer(frame) : std::string();
              return body.empty() ? std::vector<std::uint8_t>{} : linkfakes::ReplyFrame(body);
          })
    {
    }
};

// The error log as the request-file road reports through it: the codes of ShowSystemError.
class RecordingSystemErrors final : public EngineErrorLog {
public:
    void Open(const std::filesystem::path&) override {}
    void Insert(std::string_view) override {}
    void ShowSystemError(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// The serving server: LINK_SERIAL on the scripted line, its data folder holding the file.
struct ServingSide {
    explicit ServingSide(const std::filesystem::path& dataFolder) : folder(dataFolder)
    {
        profile.WriteString("Comm", "Port", "COM1");
        share->networkForm = NET_FORM_5XX_6XXE;
        const std::string path = folder.string();
        std::copy(path.begin(), path.end(), share->dataPath);
        CMcuSio::Parts parts;
        parts.opener = std::make_shared<ScriptOpener>(line);
        parts.sleeper = sleeper;
        parts.share = share.get();
        parts.requestFile = server;
        sio = std::make_unique<CMcuSio>(profile, parts);
        sio->OpenLink();
    }
    bool Serve() { return server->Serve(*sio); }
    std::filesystem::path File() const { return folder / CLIENT_EVENT_FILE; }

    std::filesystem::path folder;
    platform::Profile profile{"537Server"};
    std::shared_ptr<ControllerScript> line = std::make_shared<ControllerScript>();
    std::shared_ptr<VirtualSleeper> sleeper = std::make_shared<VirtualSleeper>();
    std::shared_ptr<RequestFileServer> server = std::make_shared<RequestFileServer>(sleeper);
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::unique_ptr<CMcuSio> sio;
};

// The client server: LINK_VIA_SERVER with Comm/ServerName naming the serving folder.
struct ClientSide {
    explicit ClientSide(const std::filesystem::path& serverFolder)
    {
        profile.WriteString("Comm", "Port", "SERV");
        profile.WriteString("Comm", "ServerName", serverFolder.string());
        share->networkForm = NET_FORM_5XX_6XXE;
        CMcuSio::Parts parts;
        parts.client = road;
        parts.gsm = gsm;
        parts.errorLog = errors;
        parts.sleeper = sleeper;
        parts.share = share.get();
        sio = std::make_unique<CMcuSio>(profile, parts);
        sio->OpenLink();
        indicator = std::make_unique<linkfakes::RecordingIndicator>(sio.get());
        sio->SetMainFrame(indicator.get());
    }
    ~ClientSide() { sio->SetMainFrame(nullptr); }

    // Puts the payload (hex) at position 2 of the transmit buffer and sends it.
    int Send(const std::string& payloadHex) { return Send(testsupport::FromHex(payloadHex)); }
    int Send(const std::vector<std::uint8_t>& payload)
    {
        std::copy(payload.begin(), payload.end(), sio->TransmitBuffer() + CMcuSio::PAYLOAD_OFFSET);
        return sio->SendFrame(payload.size());
    }
    std::string Rx(std::size_t n) const { return testsupport::ToHex(sio->ReceiveBuffer(), n); }

    platform::Profile profile{"537ServerClient"};
    std::shared_ptr<VirtualSleeper> sleeper = std::make_shared<VirtualSleeper>();
    std::shared_ptr<RequestFileClient> road = std::make_shared<RequestFileClient>(profile, sleeper);
    std::shared_ptr<linkfakes::FakeGsmRoad> gsm = std::make_shared<linkfakes::FakeGsmRoad>();
    std::shared_ptr<RecordingSystemErrors> errors = std::make_shared<RecordingSystemErrors>();
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::unique_ptr<CMcuSio> sio;
    std::unique_ptr<linkfakes::RecordingIndicator> indicator;
};

// Root passes every permission check; this takes the overrides out of the calling thread's
// effective capabilities for the scope, so that a mode-000 file is refused as for a user.
class NoPermissionOverride {
public:
    NoPermissionOverride()
    {
        if (::geteuid() != 0) {
            ok_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        ok_ = changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~NoPermissionOverride()
    {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    bool Ok() const { return ok_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool ok_ = false;
    bool changed_ = false;
};

// The whole file as hex; "" when it cannot be read.
inline std::string FileHex(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return testsupport::ToHex(bytes);
}

inline void WriteFileHex(const std::filesystem::path& p, const std::string& hex)
{
    const auto bytes = testsupport::FromHex(hex);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// n zero bytes as hex, for padding expected records.
inline std::string Zeros(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i ? " 00" : "00";
    return s;
}

// The frame of a body (DID, CTL or code, data in hex), with or without the trailer, as hex.
inline std::string FrameHex(const std::string& bodyHex, bool trailer)
{
    const auto body = testsupport::FromHex(bodyHex);
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD + 1);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), trailer));
    return testsupport::ToHex(f);
}

} // namespace reqfile
