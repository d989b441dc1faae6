#pragma once
// A started engine on the scripted road, in its own folders: profile, data folder with the
// backing file, runtime folder with the named objects. Tests either drive the link thread's
// passes one by one on their own thread (Begin, Pass) or run the real thread (Run).

#include "platform/Clock.h"
#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/NetworkForm.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SemaphoreBounds.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <cstring>
#include <memory>
#include <string>

namespace enginefakes {

inline constexpr const char* BACKING_FILE = "VelmorShare.map";
// Friday 17 May 2024, 08:30:15.
inline constexpr platform::LocalTime RIG_TIME{2024, 5, 17, 8, 30, 15, 0, 6};

struct EngineRig {
    testsupport::TestEnv env;   // first: outlives the engine and its thread
    platform::Profile profile{"537Server"};
    std::shared_ptr<ScriptedRoad> road = std::make_shared<ScriptedRoad>();
    std::shared_ptr<ScriptedGsm> gsm = std::make_shared<ScriptedGsm>(road);
    std::shared_ptr<RecordingEventSink> events = std::make_shared<RecordingEventSink>();
    std::shared_ptr<RecordingRequestFile> requestFile = std::make_shared<RecordingRequestFile>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    std::shared_ptr<RecordingErrorLog> errorLog = std::make_shared<RecordingErrorLog>();
    std::shared_ptr<CountingTcpRoad> tcp = std::make_shared<CountingTcpRoad>();
    std::shared_ptr<NoSleep> sleeper = std::make_shared<NoSleep>();
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(RIG_TIME);
    testsupport::SemaphoreBounds semaphores;   // the bounds of the semaphore waits
    std::chrono::milliseconds answerWait{0};    // Transact's answer wait; zero: the engine's
    std::unique_ptr<CMcuSio> sio;

    EngineRig()
    {
        profile.WriteString("Files", "Path", env.DataDir().string() + "/");
        profile.WriteString("Files", "UserMap", BACKING_FILE);
        profile.WriteString("Comm", "Port", "COM1");
    }

    std::filesystem::path BackingFile() const { return env.DataDir() / BACKING_FILE; }

    void Build()
    {
        CMcuSio::Parts parts;
        parts.opener = std::make_shared<ScriptedOpener>(road);
        parts.gsm = gsm;
        parts.tcp = tcp;
        parts.client = std::make_shared<ScriptedClientRoad>(road);
        parts.events = events;
        parts.requestFile = requestFile;
        parts.notifier = notifier;
        parts.errorLog = errorLog;
        parts.sleeper = sleeper;
        parts.clock = clock;
        parts.semaphoreWait = semaphores.Waiter();
        parts.answerWait = answerWait;
        sio = std::make_unique<CMcuSio>(profile, parts);
    }

    // Opens the link and starts the engine; the link thread does not run yet.
    int Start()
    {
        if (!sio) Build();
        if (sio->OpenLink() != 1) return 0;
        return sio->Start();
    }

    // Starts the engine with the fresh block's defaults (node 1 polled in form 1, polling on)
    // and makes the thread's start on the test's thread.
    void StartAndBegin()
    {
        if (Start() != 1) throw std::runtime_error("engine did not start");
        sio->LinkThreadBegin();
    }

    ShareBlock& Share() { return *sio->Share(); }

    // One pass now: its wait for "McuThreadEvent" ends at once.
    bool Pass()
    {
        sio->WakeLinkThread();
        return sio->LinkThreadPass();
    }
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) Pass();
    }

    // Puts a request (DID, CTL, data in hex) into mailbox i.
    void Request(std::size_t i, const std::string& bodyHex)
    {
        const auto b = testsupport::FromHex(bodyHex);
        Request(i, static_cast<std::uint8_t>(b.size()), b);
    }
    void Request(std::size_t i, std::uint8_t length, const std::vector<std::uint8_t>& data)
    {
        Mailbox& box = Share().mailbox[i];
        box.length = length;
        std::memcpy(box.data, data.data(), std::min(data.size(), sizeof box.data));
        Share().SetMailboxState(i, MAILBOX_REQUEST);
    }
    // Mailbox i from position 1 (length, then the first n - 1 data bytes), hex.
    std::string Answer(std::size_t i, std::size_t n)
    {
        return testsupport::ToHex(reinterpret_cast<const std::uint8_t*>(&Share().mailbox[i]) + 1, n);
    }

    // Reopens the link on another Comm/Port the way the settings do: with the thread's pause
    // acknowledged (by one pass made here).
    int Reopen(const std::string& port)
    {
        profile.WriteString("Comm", "Port", port);
        sio->PauseLinkThread(std::chrono::milliseconds(0));
        Pass();
        const int opened = sio->OpenLink();
        sio->ResumeLinkThread();
        return opened;
    }

    // Only these nodes polled.
    void PollOnly(std::initializer_list<int> nodes)
    {
        for (auto& p : Share().pollNode) p = 0;
        for (int n : nodes) Share().pollNode[n] = 1;
    }
};

// A form 1 event reply body of node `node`: DID, RSP_DATA, 24 data bytes (LEN 28); the time
// bytes at data 1..7 are a valid date.
inline std::string EventBody(std::uint8_t node, std::uint8_t day = 17)
{
    char head[8];
    std::snprintf(head, sizeof head, "%02X 03", node);
    char date[64];
    std::snprintf(date, sizeof date, " 01 0F 1E 08 06 %02X 05 18", day);
    return std::string(head) + date + " 09 04 D2" + " 00 00 00 00 00 00 00 00 00 00 00 00 00";
}

// A network controller's poll reply in form 0 that holds no event: LEN 39 with 0x33 at frame
// byte 6 (every other good reply is an event in that form).
inline std::string NoEventBody318(std::uint8_t node)
{
    char head[16];
    std::snprintf(head, sizeof head, "%02X 01 00 00 33", node);
    std::string body = head;
    for (int i = 3; i < 35; ++i) body += " 00";
    return body;
}

} // namespace enginefakes
