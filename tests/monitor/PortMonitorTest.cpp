// Start and stop of the monitor against a fake function table: the exact PeloxComm calls, the
// batches handed over, the refusals, a thread that will not end, and QRV mode's records.

#include "monitor/KestrinConnection.h"
#include "monitor/KestrinTexts.h"
#include "monitor/PortMonitor.h"
#include "platform/NamedObject.h"
#include "platform/NamedSemaphore.h"
#include "records/MessageFile.h"
#include "sim/SimAlarmPanel.h"
#include "tests/monitor/FakeKestrinLibrary.h"
#include "tests/monitor/RecordingSink.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using Calls = std::vector<std::string>;
using testsupport::WaitFor;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The numbers of the records in a message file, in file order.
std::vector<int> RecordNumbers(const std::filesystem::path& p)
{
    const auto bytes = ReadFile(p);
    std::vector<int> numbers;
    for (std::size_t at = 0; at + 100 <= bytes.size(); at += 100)
        numbers.push_back((bytes[at + 17] << 24) | (bytes[at + 18] << 16) | (bytes[at + 21] << 8) | bytes[at + 22]);
    return numbers;
}

SimQrvRecord Numbered(int n)
{
    SimQrvRecord r;
    r.number = std::to_string(n);
    return r;
}

class Monitor : public testing::Test {
protected:
    void SetUp() override
    {
        connection.CreateObjects();
        connection.ChoosePort(-1);
        fake.ClearCalls();
    }
    // The calls other than the polling reads.
    Calls PortCalls() const { return fake.CallsWithoutProbes(); }
    std::filesystem::path MessageFileOf(int y, int m, int d) const
    {
        return MessageFile::PathFor(env.DataDir().string(), y, m, d);
    }
    MonitorSettings Qrv() const
    {
        MonitorSettings s;
        s.qrvMode = true;
        s.dataFolder = env.DataDir().string();
        return s;
    }

    testsupport::TestEnv env;
    FakeKestrinLibrary fake;
    KestrinConnection connection{fake.Api(), [](std::chrono::milliseconds) {}};
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::shared_ptr<platform::FakeClock> clock =
        std::make_shared<platform::FakeClock>(platform::LocalTime{2024, 5, 17, 9, 0, 0, 0, 6});
    PortMonitor monitor{connection, sink, clock};
};

TEST_F(Monitor, RawStartStopMakesExactlyTheseCallsAndHandsOverEachBatch)
{
    std::vector<std::uint8_t> burst(20), big(600);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    fake.QueueBatch(burst);
    fake.QueueBatch(big, 600);   // 600 held, 512 handed over: the rest is gone

    MonitorSettings s;
    s.baud = 19200;
    s.parity = 2;
    EXPECT_EQ(monitor.OnStartStopMonitor(s).outcome, MonitorStart::Started);
    EXPECT_TRUE(monitor.IsRunning());
    ASSERT_TRUE(WaitFor([&] { return sink->Batches().size() == 2; }, 5s));
    EXPECT_EQ(monitor.OnStartStopMonitor(s).outcome, MonitorStart::Stopped);
    EXPECT_FALSE(monitor.IsRunning());

    EXPECT_EQ(PortCalls(), (Calls{"OpenPComm(0)", "SetCommType(0)", "ConfigPCommParity(19200,2)", "SetCommType(1)",
                                  "ConfigPCommParity(9600,0)"}));
    const auto batches = sink->Batches();
    EXPECT_EQ(batches[0], burst);
    EXPECT_EQ(batches[1], std::vector<std::uint8_t>(big.begin(), big.begin() + 512));
    // The port stays open for the request sender.
    EXPECT_TRUE(connection.IsOpen());
}

TEST_F(Monitor, StartsAgainWithTheConnectionReopened)
{
    MonitorSettings framed;
    framed.peloxMode = true;
    framed.baud = 2400;
    framed.parity = 1;
    for (int round = 0; round < 3; ++round) {
        fake.ClearCalls();
        ASSERT_EQ(monitor.OnStartStopMonitor(framed).outcome, MonitorStart::Started) << round;
        ASSERT_TRUE(monitor.StopMonitor());
        Calls expected{"OpenPComm(0)", "SetCommType(1)", "ConfigPCommParity(2400,1)", "SetCommType(1)",
                       "ConfigPCommParity(9600,0)"};
        if (round > 0) expected.insert(expected.begin(), "ClosePComm");
        EXPECT_EQ(PortCalls(), expected) << round;
    }
}

TEST_F(Monitor, RefusalsTouchNothing)
{
    // The TCP/IP road.
    connection.SelectPort(TCPIP_PORT_INDEX);
    MonitorStartResult r = monitor.OnStartStopMonitor({});
    EXPECT_EQ(r.outcome, MonitorStart::NeedSerialPort);
    EXPECT_EQ(r.message, TXT_SELECT_PORT);
    EXPECT_EQ(PortCalls(), Calls{});

    // QRV mode without 537Server.
    connection.SelectPort(0);
    r = monitor.OnStartStopMonitor(Qrv());
    EXPECT_EQ(r.outcome, MonitorStart::NoServer);
    EXPECT_EQ(r.message, TXT_RUN_SERVER);
    EXPECT_EQ(PortCalls(), Calls{});
    EXPECT_FALSE(monitor.IsRunning());
}

TEST_F(Monitor, FailedOpenGivesBackTheSemaphore)
{
    auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server);
    fake.openFails = true;
    const MonitorStartResult r = monitor.OnStartStopMonitor(Qrv());
    EXPECT_EQ(r.outcome, MonitorStart::OpenFailed);
    EXPECT_EQ(r.message, "Cann't open serial port:COM1 !");
    EXPECT_EQ(PortCalls(), Calls{"OpenPComm(0)"});
    // Our handle is gone: with the server's closed, the semaphore no longer exists.
    server.reset();
    EXPECT_FALSE(platform::NamedObjectExists(QRV_SEMAPHORE_NAME));
}

TEST_F(Monitor, ASilentLineIsAskedLessOften)
{
    // Eleven reads at the short pause, then the long one: 20 reads take at least
    // 11 x 10 ms + 8 x 50 ms; at the short pause alone they would take 200 ms.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(monitor.OnStartStopMonitor({}).outcome, MonitorStart::Started);
    ASSERT_TRUE(WaitFor([&] { return fake.ReadPCommCalls() >= 20; }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 11 * MONITOR_POLL_INTERVAL + 8 * MONITOR_IDLE_POLL_INTERVAL);
    // Bytes bring the short pause back, and are all handed over.
    fake.QueueBatch({1, 2, 3});
    ASSERT_TRUE(WaitFor([&] { return sink->Batches().size() == 1; }, 5s));
    ASSERT_TRUE(monitor.StopMonitor());
}

TEST_F(Monitor, AThreadThatDoesNotEndKeepsWhatItUses)
{
    monitor.SetTimeouts(MONITOR_START_TIMEOUT, 200ms);
    fake.CloseReadGate();
    ASSERT_EQ(monitor.OnStartStopMonitor({}).outcome, MonitorStart::Started);
    ASSERT_TRUE(WaitFor([&] { return fake.ReadersAtGate() == 1; }, 5s));
    EXPECT_FALSE(monitor.StopMonitor());
    EXPECT_TRUE(monitor.ThreadLeftRunning());
    // No second thread beside it on the same port.
    EXPECT_EQ(monitor.OnStartStopMonitor({}).outcome, MonitorStart::NotStarted);
    // Once it can, it ends and puts the port back (its last use of the library).
    fake.OpenReadGate();
    const Calls ending{"OpenPComm(0)", "SetCommType(0)", "ConfigPCommParity(9600,0)", "SetCommType(1)",
                       "ConfigPCommParity(9600,0)"};
    ASSERT_TRUE(WaitFor([&] { return PortCalls() == ending; }, 5s));
}

TEST_F(Monitor, QrvRecordsGoToTheMessageFileInOrder)
{
    auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server);
    const std::string r1 = SimAlarmPanel::MakeRecord(Numbered(1));
    const std::string r2 = SimAlarmPanel::MakeRecord(Numbered(2));
    const std::string r3 = SimAlarmPanel::MakeRecord(Numbered(3));
    fake.QueueBatch(Bytes("noise" + r1 + r2));                      // two in one batch
    fake.QueueBatch(Bytes(r3.substr(0, 10)));                       // one over three batches
    fake.QueueBatch(Bytes(r3.substr(10, 30)));
    fake.QueueBatch(Bytes(r3.substr(40)));

    ASSERT_EQ(monitor.OnStartStopMonitor(Qrv()).outcome, MonitorStart::Started);
    ASSERT_TRUE(WaitFor([&] { return RecordNumbers(MessageFileOf(2024, 5, 17)).size() == 3; }, 5s));
    ASSERT_TRUE(monitor.StopMonitor());
    EXPECT_EQ(RecordNumbers(MessageFileOf(2024, 5, 17)), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PortCalls(), (Calls{"OpenPComm(0)", "SetCommType(0)", "ConfigPCommParity(9600,0)", "SetCommType(1)",
                                  "ConfigPCommParity(9600,0)"}));
    EXPECT_EQ(monitor.LastGatewayStats().written, 3u);
    // Monitoring has let go of the semaphore: a server handle can take it.
    EXPECT_TRUE(server->TryWait());
}

TEST_F(Monitor, QrvSilenceOfElevenEmptyReadsDropsAPartialRecord)
{
    auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
    ASSERT_TRUE(server);
    for (int silentReads : {10, 11}) {
        SCOPED_TRACE(silentReads);
        std::filesystem::remove(MessageFileOf(2024, 5, 17));
        const std::string a = SimAlarmPanel::MakeRecord(Numbered(100));
        const std::string b = SimAlarmPanel::MakeRecord(Numbered(200));
        fake.QueueBatch(Bytes(a.substr(0, 30)));
        fake.QueueSilence(silentReads);
        fake.QueueBatch(Bytes(a.substr(30) + b));
        ASSERT_EQ(monitor.OnStartStopMonitor(Qrv()).outcome, MonitorStart::Started);
        ASSERT_TRUE(WaitFor([&] { return fake.BatchesTaken(); }, 5s));
        ASSERT_TRUE(monitor.StopMonitor());
        const std::vector<int> expected = silentReads > QRV_SILENT_READS ? std::vector<int>{200} : std::vector<int>{100, 200};
        EXPECT_EQ(RecordNumbers(MessageFileOf(2024, 5, 17)), expected);
    }
}

} // namespace
