// The real Kestrin program in QRV mode, offscreen, with an alarm panel on a pty as COM1: ended
// by a signal as a desktop session ends it, it leaves the way its Exit command does, writing
// every queued record once and saving its port, and exits 0.

#include "monitor/KestrinProfile.h"
#include "monitor/QrvGateway.h"
#include "monitor/QrvStateFile.h"
#include "platform/NamedSemaphore.h"
#include "records/MessageFile.h"
#include "sim/SimAlarmPanel.h"
#include "tests/support/SpawnedProgram.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

class KestrinEndedBySignal : public testing::TestWithParam<int> {};

TEST_P(KestrinEndedBySignal, WritesEveryQueuedRecordAndExitsZero)
{
    testsupport::TestEnv env;
    SimAlarmPanel panel;
    env.LinkDevice("COM1", panel.SlavePath());
    platform::Profile profile(KESTRIN_PROGRAM);
    profile.WriteString("Settings", "PathName", env.DataDir().string());
    auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server);

    testsupport::SpawnedProgram kestrin({KESTRIN_PATH, "QRV"}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(kestrin.Started());
    panel.Start();
    // A record of the day before, printed until it is in its file: from then on the gateway
    // runs, past the purges of its start.
    SimQrvRecord before;
    before.day = 16;
    const fs::path beforeFile = MessageFile::PathFor(env.DataDir().string(), 2024, 5, 16);
    bool running = false;
    for (int attempt = 0; attempt < 20 && !running; ++attempt) {
        panel.SendRecord(before);
        running = WaitFor([&] { return fs::exists(beforeFile); }, 2s);
    }
    ASSERT_TRUE(running) << kestrin.Output();

    // 537Server is busy with its own append while three records come in one burst.
    ASSERT_TRUE(server->Wait(5s));
    std::string burst;
    for (const char* number : {"0000001", "0000002", "0000003"}) {
        SimQrvRecord r;
        r.number = number;
        burst += SimAlarmPanel::MakeRecord(r);
    }
    panel.Send(burst);
    // The first is at the head of the queue: its state file is written, its append waits.
    const fs::path firstState = QrvStateFilePath(env.DataDir().string(), 1, 1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(firstState); }, 30s)) << kestrin.Output();

    ASSERT_EQ(::kill(kestrin.Pid(), GetParam()), 0);
    // It cannot end while the records wait for the semaphore...
    EXPECT_EQ(kestrin.WaitExit(500ms), -1) << strsignal(GetParam()) << " ended it at once";
    // ...and ends once they are written.
    server->Release();
    EXPECT_EQ(kestrin.WaitExit(30s), 0) << kestrin.Output();
    const fs::path file = MessageFile::PathFor(env.DataDir().string(), 2024, 5, 17);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 300u);
    EXPECT_EQ(platform::Profile(KESTRIN_PROGRAM).GetInt("Files", "Port", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, KestrinEndedBySignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& i) { return std::string(sigabbrev_np(i.param)); });

} // namespace
