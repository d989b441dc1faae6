// The request sender against a fake function table: which library calls each command makes, in
// which order, what the log shows and which message the user sees.

#include "monitor/KestrinConnection.h"
#include "monitor/KestrinTexts.h"
#include "monitor/RequestLog.h"
#include "monitor/RequestSender.h"
#include "tests/monitor/FakeKestrinLibrary.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using testsupport::FromHex;
using Calls = std::vector<std::string>;

namespace {

class Sender : public testing::Test {
protected:
    // Separate from SetUp so that a test can first change the fake, for example openFails or the
    // available ports. The call list is cleared at the end, so tests see only what the requests
    // themselves call.
    void Make()
    {
        connection = std::make_unique<KestrinConnection>(fake.Api(), [this](std::chrono::milliseconds d) {
            settled.push_back(d);
        });
        ASSERT_EQ(connection->CreateObjects(), "");
        // -1 leaves the choice to the connection: with ports 0 and 2 available it takes 0, with
        // none it takes the TCP/IP road.
        connection->ChoosePort(-1);
        sender = std::make_unique<RequestSender>(*connection, log, [this] { return now; });
        fake.ClearCalls();
    }
    void SetUp() override { fake.availablePorts = {0, 2}; }

    // Declared before connection and sender because members are destroyed in reverse order, and
    // the connection still calls the library when it ends.
    FakeKestrinLibrary fake;
    std::vector<std::chrono::milliseconds> settled;
    std::chrono::steady_clock::time_point now{};
    RequestLog log;
    std::unique_ptr<KestrinConnection> connection;
    std::unique_ptr<RequestSender> sender;
};

TEST_F(Sender, GetMessageOpensTheFirstPortAndLogsFrameAndReply)
{
    Make();
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    const SendResult r = sender->OnGetMessage(1);
    EXPECT_EQ(r.message, "");
    EXPECT_TRUE(r.beep);
    // The library gets only 01 25, and the log shows the whole frame around it. In the frames here
    // the second byte counts the bytes after it: 04 stands before 01 25 DB 01.
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)", "ReadWritePComm(01 25)"}));
    EXPECT_EQ(settled, std::vector<std::chrono::milliseconds>{OPEN_SETTLE_TIME});
    EXPECT_EQ(log.Text(), "T 000: 7E 04 01 25 DB 01 \r\nR 001: 7E 04 01 01 FF 01 \r\n");

    // The connection stays open for the next request.
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    sender->OnDelMessage(1);
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    sender->OnClearMessage(7);
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)", "ReadWritePComm(01 25)", "ReadWritePComm(01 37 44 45 4C)",
                                   "ReadWritePComm(07 2D 44 45 4C 41 4C 4C)"}));
    // Sent and received frames share one counter: the first exchange used 000 and 001, so the
    // second request is 002.
    EXPECT_EQ(log.Lines()[2], "T 002: 7E 07 01 37 44 45 4C 84 91 \r\n");
}

TEST_F(Sender, SendLogsTheRoundTripTime)
{
    Make();
    now += std::chrono::microseconds(1000);
    fake.QueueReply(FromHex("7E 05 03 03 AA 55 05"));
    auto* clock = &now;
    // The exchange takes 12.34 ms on the monotonic clock.
    sender = std::make_unique<RequestSender>(*connection, log, [clock, calls = 0]() mutable {
        // The first reading gives the base time and each later one 12.34 ms more, so the sender
        // must take its first reading before the exchange and the next after it. The log rounds
        // the difference to 12.3.
        return *clock + std::chrono::microseconds(calls++ ? 12340 : 0);
    });
    const SendResult r = sender->OnSend(3, "25");
    EXPECT_TRUE(r.beep);
    EXPECT_EQ(log.Lines()[0], "T 000: 7E 04 03 25 D9 01 \r\n");
    EXPECT_EQ(log.Lines()[1], "R 001: 7E 05 03 03 AA 55 05  (  12.3ms)\r\n");
}

TEST_F(Sender, EmptyEntrySendsNothingAndShowsNothing)
{
    Make();
    const SendResult r = sender->OnSend(1, "");
    EXPECT_EQ(r.message, "");
    EXPECT_FALSE(r.sent);
    EXPECT_EQ(log.LineCount(), 0);
    // The connection is opened first, as the command always does.
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)"}));
}

TEST_F(Sender, NoReplyShowsTimeoutAndKeepsTheConnection)
{
    Make();
    SendResult r = sender->OnSend(1, "25");
    EXPECT_EQ(r.message, TXT_TIMEOUT);
    EXPECT_FALSE(r.beep);
    EXPECT_EQ(log.Text(), "T 000: 7E 04 01 25 DB 01 \r\n");
    r = sender->OnGetMessage(1);
    EXPECT_EQ(r.message, TXT_TIMEOUT);
    // One OpenPComm for two requests: a timeout does not close the port.
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)", "ReadWritePComm(01 25)", "ReadWritePComm(01 25)"}));
}

TEST_F(Sender, FailedOpenNamesThePortAndIsTriedAgain)
{
    fake.openFails = true;
    Make();
    // Port index 0 is shown as COM1, index plus one. Nothing reaches the log, because a frame is
    // sent only after a successful open.
    EXPECT_EQ(sender->OnGetMessage(1).message, "Cann't open serial port:COM1 !");
    EXPECT_EQ(log.LineCount(), 0);
    fake.openFails = false;
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    EXPECT_EQ(sender->OnGetMessage(1).message, "");
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)", "OpenPComm(0)", "ReadWritePComm(01 25)"}));
}

TEST_F(Sender, AnotherRadioClosesThePortAndTheNextRequestOpensTheNewOne)
{
    Make();
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    sender->OnGetMessage(1);
    // Closes the old port at once but opens nothing. The next request opens the new port, as the
    // order of calls below shows.
    connection->SelectPort(2);
    EXPECT_FALSE(connection->IsOpen());
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    sender->OnGetMessage(1);
    EXPECT_EQ(fake.Calls(), (Calls{"OpenPComm(0)", "ReadWritePComm(01 25)", "ClosePComm", "OpenPComm(2)",
                                   "ReadWritePComm(01 25)"}));
    // A port that is not available is not opened at all.
    connection->SelectPort(5);
    EXPECT_EQ(sender->OnGetMessage(1).message, "Cann't open serial port:COM6 !");
    // Indexes without a radio are ignored.
    connection->SelectPort(9);
    connection->SelectPort(-1);
    EXPECT_EQ(connection->PortIndex(), 5);
}

TEST_F(Sender, TcpIpRoadWhenNoComPortExists)
{
    fake.availablePorts = {};
    Make();
    EXPECT_EQ(connection->PortIndex(), TCPIP_PORT_INDEX);
    fake.connectFails = true;
    EXPECT_EQ(sender->OnGetMessage(1).message, "Cann't connect to 192.168.001.188 !");
    fake.connectFails = false;
    fake.QueueReply(FromHex("7E 04 01 01 FF 01"));
    EXPECT_EQ(sender->OnSend(1, "25").message, "");
    // The address goes to the library as one 32-bit word, a byte for each part, so BC at its end
    // is the 188 of the message. The failed connect is followed by a new one for the next request.
    EXPECT_EQ(fake.Calls(), (Calls{"ConnectPSocket(C0A801BC,1621)", "ConnectPSocket(C0A801BC,1621)",
                                   "ReadWritePSocket(01 25)"}));
}

TEST_F(Sender, NeverShowsMoreThanTheReceiveBuffer)
{
    Make();
    // A library that claims a longer reply than any buffer holds.
    fake.QueueReply(std::vector<std::uint8_t>(RECEIVE_BUFFER_SIZE, 0x55), true, 4000);
    sender->OnGetMessage(1);
    ASSERT_EQ(log.LineCount(), 2);
    // Seven characters for "R 001: ", three for each byte as in "55 ", two for CR LF. The claimed
    // 4000 must not decide how much is shown.
    EXPECT_EQ(log.Lines()[1].size(), 7 + 3 * RECEIVE_BUFFER_SIZE + 2);
}

TEST(SenderSetUp, MissingObjectsGiveTheirMessagesAndOnlyWhatExistsIsReleased)
{
    const struct {
        const char* name;
        bool noPort, noLayer, noSocket;
        const char* message;
        // A failed step ends the set-up, and the end undoes only steps that succeeded: without the
        // socket layer DeletePPort follows, but no PSocketCleanup.
        Calls calls;   // set-up and end
    } cases[] = {
        {"all there", false, false, false, "",
         {"CreatePPort", "PSocketStartup", "CreatePSocket", "DeletePPort", "DeletePSocket", "PSocketCleanup"}},
        {"no port object", true, false, false, TXT_NO_PORT_OBJECT, {"CreatePPort"}},
        {"no socket layer", false, true, false, TXT_NO_SOCKET_LAYER, {"CreatePPort", "PSocketStartup", "DeletePPort"}},
        {"no socket object", false, false, true, TXT_NO_SOCKET_OBJECT,
         {"CreatePPort", "PSocketStartup", "CreatePSocket", "DeletePPort", "PSocketCleanup"}},
    };
    for (const auto& c : cases) {
        FakeKestrinLibrary fake;
        fake.createPortFails = c.noPort;
        fake.startupFails = c.noLayer;
        fake.createSocketFails = c.noSocket;
        {
            KestrinConnection connection(fake.Api(), [](std::chrono::milliseconds) {});
            EXPECT_EQ(connection.CreateObjects(), c.message) << c.name;
            // Without its object a road opens nothing and calls nothing.
            if (c.noPort) {
                EXPECT_FALSE(connection.OpenPort()) << c.name;
            }
            // Called twice, and the destructor follows at the end of the block. The expected lists
            // name each release once, so the later calls must do nothing.
            connection.Destroy();
            connection.Destroy();
        }
        EXPECT_EQ(fake.Calls(), c.calls) << c.name;
    }
}

TEST(SenderSetUp, EndClosesAnOpenConnectionFirst)
{
    FakeKestrinLibrary fake;
    {
        KestrinConnection connection(fake.Api(), [](std::chrono::milliseconds) {});
        connection.CreateObjects();
        connection.ChoosePort(0);
        ASSERT_TRUE(connection.OpenPort());
        fake.ClearCalls();
    }
    // Close comes before delete, and the socket object goes before the socket layer. No Destroy is
    // called here: the destructor does it all.
    EXPECT_EQ(fake.Calls(), (Calls{"ClosePComm", "DeletePPort", "DeletePSocket", "PSocketCleanup"}));
}

} // namespace
