// The TCP/IP road's failures and their log steps: a failed connect, and closes that fail after
// a change of node, a lost connection, a failed write and a failed read. A socket whose close
// failed counts as closed: its handle is never closed a second time.

#include "server/tcp/ErrorLog.h"
#include "sim/SimDoorController.h"
#include "sim/SimTcpServer.h"
#include "tests/tcp/TcpTestRig.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using tcptest::Exchange;
using tcptest::INJECTED_CLOSE_ERROR;
using tcptest::LoggedStep;

namespace {

// The same code that the workbook row at the end of these tests shows as (8004274D)Connection
// refused.
constexpr std::uint32_t CONNECTION_REFUSED = 0x8004274D;

// Two simulated doors stand on ports of their own: requests starting with 01 go to portA, those
// starting with 05 to portB. The link runs on a FaultyKit, whose counters make the next closes or
// writes fail and whose list records the handles closed.
class TcpLinkFailureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        portA = sim.Serve(std::make_shared<SimDoorController>(1));
        portB = sim.Serve(std::make_shared<SimDoorController>(5));
        sim.Start();
    }
    // No handle was closed twice.
    bool EachCloseOnce() const
    {
        auto c = kitApi->closed;
        // Sorting a copy brings equal handles together: 7, 9, 7 becomes 7, 7, 9, and adjacent_find
        // reports the pair. An empty list passes.
        std::sort(c.begin(), c.end());
        return std::adjacent_find(c.begin(), c.end()) == c.end();
    }

    tcptest::KitScope kit;
    SimTcpServer sim;
    std::uint16_t portA = 0, portB = 0;
    std::shared_ptr<tcptest::FaultyKit> kitApi = std::make_shared<tcptest::FaultyKit>();
    std::shared_ptr<tcptest::RecordingSocketLog> log = std::make_shared<tcptest::RecordingSocketLog>();
    // Declared last and so destroyed first, while the kit, the simulator and the log it uses still
    // exist.
    TcpLink link{TcpLink::Parts{kitApi, log, nullptr, {}}};
};

TEST_F(TcpLinkFailureTest, AFailedConnectIsLoggedAtStepTwo)
{
    tcptest::RefusingPort closed;
    EXPECT_EQ(Exchange(link, closed.Port(), "01 25").result, 0);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(log->Steps(), (std::vector<LoggedStep>{{TCP_STEP_CONNECT, CONNECTION_REFUSED, "127.0.0.1"}}));
}

TEST_F(TcpLinkFailureTest, CloseFailingWhenTheNodeChangesIsStepZero)
{
    ASSERT_EQ(Exchange(link, portA, "01 25").result, 1);
    // Set after the first good exchange, so the fault meets the close of portA's connection.
    kitApi->failCloses = 1;
    // The old connection is closed before the new one is opened, so the failed close ends this
    // exchange although portB would answer.
    EXPECT_EQ(Exchange(link, portB, "05 25").result, 0);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(log->Steps(), (std::vector<LoggedStep>{{TCP_STEP_CLOSE_OTHER, INJECTED_CLOSE_ERROR, "127.0.0.1"}}));
    EXPECT_EQ(Exchange(link, portB, "05 25").result, 1);
    // One entry after the second try: the failed close was recorded, and the reconnect did not
    // close that handle again.
    EXPECT_EQ(kitApi->closed.size(), 1u);
    EXPECT_TRUE(EachCloseOnce());
}

TEST_F(TcpLinkFailureTest, CloseFailingOnALostConnectionIsStepOne)
{
    ASSERT_EQ(Exchange(link, portA, "01 25").result, 1);
    sim.DropConnections(portA);
    // The loss must be visible on this side first. Otherwise the exchange could still write to the
    // dead connection and fail at a later step than the one tested.
    ASSERT_TRUE(testsupport::WaitFor([&] { return InetIsConnected(link.SocketHandle()) == 0; }, 2s));
    kitApi->failCloses = 1;
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 0);
    EXPECT_EQ(log->Steps(), (std::vector<LoggedStep>{{TCP_STEP_CLOSE_LOST, INJECTED_CLOSE_ERROR, "127.0.0.1"}}));
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    // The first connection and that of the last exchange; the failed one in between never got as
    // far as connecting.
    EXPECT_EQ(sim.Stats(portA).accepted, 2u);
    EXPECT_TRUE(EachCloseOnce());
}

TEST_F(TcpLinkFailureTest, AFailedWriteClosesTheConnectionStepThree)
{
    ASSERT_EQ(Exchange(link, portA, "01 25").result, 1);
    kitApi->failWrites = 1;
    // Both faults are needed. The log holds one entry, that of the failed close; the failed write
    // adds none of its own.
    kitApi->failCloses = 1;
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 0);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(log->Steps(), (std::vector<LoggedStep>{{TCP_STEP_CLOSE_WRITE, INJECTED_CLOSE_ERROR, "127.0.0.1"}}));
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_EQ(sim.Stats(portA).accepted, 2u);
    EXPECT_TRUE(EachCloseOnce());
}

TEST_F(TcpLinkFailureTest, APeerClosingBeforeItsReplyIsStepFourWhenTheCloseFails)
{
    // The fault counts for one request, so the second exchange gets its reply. The first one
    // connects, sends its request and finds the connection closed when it reads.
    sim.SetTcpFault(portA, {SimTcpFaultKind::CloseWithoutReply, 1});
    kitApi->failCloses = 1;
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 0);
    EXPECT_EQ(log->Steps(), (std::vector<LoggedStep>{{TCP_STEP_CLOSE_READ, INJECTED_CLOSE_ERROR, "127.0.0.1"}}));
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_TRUE(EachCloseOnce());
}

// Uses a real ErrorLog in place of the recording one, to follow a failure from the link down to
// the file. The fixture is not used, as no simulator is needed.
TEST(TcpLinkErrorLog, AFailedConnectWritesItsRowToTheWorkbook)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    tcptest::KitScope kit;
    auto errorLog = std::make_shared<ErrorLog>();
    ASSERT_EQ(errorLog->OpenErrorLog(TCP_ERROR_FILE, env.DataDir()), 1);
    TcpLink link{TcpLink::Parts{nullptr, errorLog, nullptr, {}}};

    tcptest::RefusingPort closed;
    EXPECT_EQ(Exchange(link, closed.Port(), "01 25").result, 0);

    platform::WorkbookSheet sheet;
    ASSERT_EQ(platform::ReadWorkbookSheet(env.DataDir() / "TCPError.xls", "TCPERROR", sheet), platform::WorkbookStatus::Ok);
    // Row 0 is the startup row written by the opening, so the failed connect stands at index 1.
    ASSERT_EQ(sheet.rows.size(), 2u);
    EXPECT_EQ(sheet.Cell(1, "Message").text, "(02)127.0.0.1:(8004274D)Connection refused");
}

} // namespace
