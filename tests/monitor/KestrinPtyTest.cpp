// Kestrin with the real libraries, loaded from the program's folder: the sender against the
// simulator on a pty, monitoring an alarm panel on a pty in both modes, and the messages for
// missing libraries.

#include "monitor/KestrinConnection.h"
#include "monitor/KestrinLibraries.h"
#include "monitor/KestrinTexts.h"
#include "monitor/PortMonitor.h"
#include "monitor/RequestSender.h"
#include "platform/NamedSemaphore.h"
#include "records/MessageFile.h"
#include "sim/SimAlarmPanel.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/monitor/RecordingSink.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;
using testsupport::WaitFor;
namespace fs = std::filesystem;

namespace {

class RealLibraries : public testing::Test {
protected:
    void SetUp() override
    {
        // Only the ports a test links exist: the machine's own /dev/ttyS* stay out of it.
        for (int n = 1; n <= 10; ++n) env.LinkDevice("COM" + std::to_string(n), env.Root() / "no-such-device");
        std::string message;
        libs = KestrinLibraries::Load(KESTRIN_DIR, message);
        ASSERT_TRUE(libs) << message;
        connection = std::make_unique<KestrinConnection>(libs->Api());
        ASSERT_EQ(connection->CreateObjects(), "");
    }
    void TearDown() override
    {
        monitor.reset();
        connection.reset();
    }
    void StartMonitor(const MonitorSettings& s)
    {
        monitor = std::make_unique<PortMonitor>(*connection, sink, clock);
        ASSERT_EQ(monitor->OnStartStopMonitor(s).outcome, MonitorStart::Started);
    }

    testsupport::TestEnv env;
    std::unique_ptr<KestrinLibraries> libs;
    std::unique_ptr<KestrinConnection> connection;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<platform::FakeClock> clock =
        std::make_shared<platform::FakeClock>(platform::LocalTime{2024, 5, 17, 9, 0, 0, 0, 6});
    std::unique_ptr<PortMonitor> monitor;
};

TEST_F(RealLibraries, GetMessageFromTheSimulatorBeforeAndAfterMonitoring)
{
    SimLine line;
    auto door = std::make_shared<SimDoorController>(1);
    line.Attach(door);
    env.LinkDevice("COM2", line.SlavePath());
    line.Start();
    connection->ChoosePort(-1);
    ASSERT_EQ(connection->PortIndex(), 1);

    RequestLog log;
    RequestSender sender(*connection, log);
    SendResult r = sender.OnGetMessage(1);
    EXPECT_EQ(r.message, "");
    EXPECT_TRUE(r.beep);
    EXPECT_EQ(log.Text(), "T 000: 7E 04 01 25 DB 01 \r\nR 001: 7E 04 01 01 FF 01 \r\n");

    // Monitoring raw at another speed and parity, then the next request still goes framed.
    MonitorSettings s;
    s.baud = 38400;
    s.parity = 1;
    StartMonitor(s);
    ASSERT_TRUE(monitor->StopMonitor());
    door->PushEvent({0x0A, 0x0B, 0x0C});
    r = sender.OnSend(1, "25");
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(log.LineCount(), 4);
    EXPECT_EQ(log.Lines()[3].substr(0, 27), "R 003: 7E 07 01 03 0A 0B 0C");
    EXPECT_NE(log.Lines()[3].find("ms)\r\n"), std::string::npos);
    line.Stop();
}

TEST_F(RealLibraries, RawMonitorHandsOverEveryByteInOrder)
{
    SimAlarmPanel panel;
    env.LinkDevice("COM1", panel.SlavePath());
    connection->ChoosePort(-1);
    ASSERT_EQ(connection->PortIndex(), 0);
    StartMonitor({});
    std::string bytes(3000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
    // 9600 baud: a monitor thread held off for half a second by a loaded machine still finds
    // less than its 512-byte read held (at 57,600 baud 90 ms would do; the benchmark runs that).
    panel.SetPace(960);
    panel.Send(bytes);
    panel.Start();
    auto received = [&] {
        std::size_t n = 0;
        for (const auto& b : sink->Batches()) n += b.size();
        return n;
    };
    ASSERT_TRUE(WaitFor([&] { return received() >= bytes.size(); }, 20s)) << received();
    ASSERT_TRUE(monitor->StopMonitor());
    std::string got;
    for (const auto& b : sink->Batches()) got.append(b.begin(), b.end());
    EXPECT_EQ(got, bytes);
    panel.Stop();
}

TEST_F(RealLibraries, QrvRecordsFromAPanelReachTheMessageFile)
{
    auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server);
    SimAlarmPanel panel;
    env.LinkDevice("COM3", panel.SlavePath());
    connection->ChoosePort(-1);
    MonitorSettings s;
    s.qrvMode = true;
    s.dataFolder = env.DataDir().string();
    StartMonitor(s);

    SimQrvRecord a;
    a.number = "0001234";
    a.eventText = "ZONE3 ALARM";
    SimQrvRecord b = a;
    b.eventText = "ZONE3RECOVER";
    b.second = 16;
    panel.Send("\r\n~~");
    panel.SendRecord(a);
    panel.SendRecord(b);
    panel.Start();
    const fs::path file = MessageFile::PathFor(env.DataDir().string(), 2024, 5, 17);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(file) && fs::file_size(file) == 200; }, 20s));
    ASSERT_TRUE(monitor->StopMonitor());
    panel.Stop();
    EXPECT_EQ(monitor->LastGatewayStats().written, 2u);
    // Bit 18 was set by the alarm and cleared by its recovery.
    const fs::path state = env.DataDir() / "01S0001234.qrv";
    ASSERT_EQ(fs::file_size(state), 4u);
    std::ifstream f(state, std::ios::binary);
    char word[4];
    f.read(word, 4);
    EXPECT_EQ(std::string(word, 4), std::string(4, '\0'));
}

TEST(KestrinLoading, MissingLibraryGivesItsMessage)
{
    testsupport::TestEnv env;
    const fs::path folder = env.Root() / "program";
    fs::create_directories(folder);
    std::string message;
    EXPECT_FALSE(KestrinLibraries::Load(folder, message));
    EXPECT_EQ(message, TXT_NO_PELOXCOMM);

    fs::copy_file(fs::path(KESTRIN_DIR) / PELOXCOMM_FILE, folder / PELOXCOMM_FILE);
    EXPECT_FALSE(KestrinLibraries::Load(folder, message));
    EXPECT_EQ(message, TXT_NO_PELOXSOCKET);

    // A library that lacks the functions counts as missing.
    fs::copy_file(fs::path(KESTRIN_DIR) / PELOXCOMM_FILE, folder / PELOXSOCKET_FILE);
    EXPECT_FALSE(KestrinLibraries::Load(folder, message));
    EXPECT_EQ(message, TXT_NO_PELOXSOCKET);

    fs::remove(folder / PELOXSOCKET_FILE);
    fs::copy_file(fs::path(KESTRIN_DIR) / PELOXSOCKET_FILE, folder / PELOXSOCKET_FILE);
    auto libs = KestrinLibraries::Load(folder, message);
    ASSERT_TRUE(libs);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(libs->Api().Complete());

    // Never a relative folder: that would search from the current folder.
    EXPECT_FALSE(KestrinLibraries::Load("program", message));
    EXPECT_FALSE(KestrinLibraries::Load("", message));
}

TEST(KestrinLoading, ProgramFolderIsTheFolderOfTheRunningProgram)
{
    const fs::path folder = ProgramFolder();
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(fs::exists(folder / fs::path(testing::internal::GetArgvs()[0]).filename()));
}

} // namespace
