// The TCP/IP road against the simulator on loopback: the kept connection, reconnecting, the
// relay unwrapping and the device faults.

#include "server/road/LinkIndicator.h"
#include "protocol/NetworkForm.h"
#include "sim/SimDoorController.h"
#include "sim/SimTcpServer.h"
#include "tests/tcp/TcpTestRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tcptest::Exchange;
using tcptest::Reply;
using testsupport::ToHex;

namespace {

// Runs the link on its default kit against two simulated doors with addresses 1 and 5, and
// collects the icons it shows during an exchange.
class TcpLinkSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        portA = sim.Serve(doorA);
        portB = sim.Serve(doorB);
        // A port of 0 would leave the tests without a target, so the set-up stops here.
        ASSERT_NE(portA, 0);
        ASSERT_NE(portB, 0);
        sim.Start();
        link.SetIconSink([this](int id) { icons.push_back(id); });
    }

    tcptest::KitScope kit;
    std::shared_ptr<SimDoorController> doorA = std::make_shared<SimDoorController>(1);
    std::shared_ptr<SimDoorController> doorB = std::make_shared<SimDoorController>(5);
    SimTcpServer sim;
    std::uint16_t portA = 0, portB = 0;
    std::shared_ptr<tcptest::RecordingSocketLog> log = std::make_shared<tcptest::RecordingSocketLog>();
    TcpLink link{TcpLink::Parts{nullptr, log, nullptr, {}}};
    std::vector<int> icons;
};

TEST_F(TcpLinkSimTest, TheSameNodeTwiceUsesOneConnection)
{
    Exchange first(link, portA, "01 25");
    ASSERT_EQ(first.result, 1);
    EXPECT_EQ(first.Rx(6), ToHex(Reply("01 01")));
    Exchange second(link, portA, "01 25");
    EXPECT_EQ(second.result, 1);
    // One accept with two frames proves that the second request went over the first connection.
    EXPECT_EQ(sim.Stats(portA).accepted, 1u);
    EXPECT_EQ(sim.Stats(portA).framesReceived, 2u);
    EXPECT_EQ(link.HostText(), "127.0.0.1");
    // Each exchange shows sending and then waiting, so two of them give four entries.
    EXPECT_EQ(icons, (std::vector<int>{IDI_LINK_SENDING, IDI_LINK_WAITING, IDI_LINK_SENDING, IDI_LINK_WAITING}));
    EXPECT_TRUE(log->Steps().empty());
}

TEST_F(TcpLinkSimTest, AlternatingNodesReconnectEachTime)
{
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    Exchange b(link, portB, "05 25");
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.Rx(6), ToHex(Reply("05 01")));
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    // The link keeps one connection at a time, so going A, B, A costs a connect each: two on portA
    // and one on portB.
    EXPECT_EQ(sim.Stats(portA).accepted + sim.Stats(portB).accepted, 3u);
    // The simulator notices the close on its own thread a moment after the link has moved on, so
    // the count is waited for, not read once.
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(portB).closedByPeer == 1; }, 2s));
}

TEST_F(TcpLinkSimTest, AReplyInThreePiecesIsGathered)
{
    sim.SetTcpFault(portA, {SimTcpFaultKind::SplitReply, 1, {1, 5}, 30ms});
    // The six event bytes follow address and code: 8 data bytes, 2 checksums, the 7E and the
    // length byte make the 12 compared below.
    doorA->PushEvent({0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    Exchange ex(link, portA, "01 25");
    ASSERT_EQ(ex.result, 1);
    EXPECT_EQ(ex.Rx(12), ToHex(Reply("01 03 01 02 03 04 05 06")));
    EXPECT_EQ(link.ParserFlags(), TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_GOOD);
}

TEST_F(TcpLinkSimTest, APeerThatClosesWithoutReplyingIsReconnectedNextTime)
{
    sim.SetTcpFault(portA, {SimTcpFaultKind::CloseWithoutReply, 1});
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 0);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_EQ(sim.Stats(portA).accepted, 2u);
    EXPECT_EQ(sim.Stats(portA).closedWithoutReply, 1u);
    // A peer that closes is not logged by itself; an entry is made when the link's own close
    // fails, which it does not here.
    EXPECT_TRUE(log->Steps().empty());
}

TEST_F(TcpLinkSimTest, AConnectionLostBetweenExchangesIsReplaced)
{
    ASSERT_EQ(Exchange(link, portA, "01 25").result, 1);
    sim.DropConnections(portA);
    // First the simulator must have dropped the connection, then this side must see it. Starting
    // the exchange earlier could send the request into the dying connection.
    ASSERT_TRUE(testsupport::WaitFor([&] { return sim.Stats(portA).dropped == 1; }, 2s));
    // The close reaches this side a moment later.
    ASSERT_TRUE(testsupport::WaitFor([&] { return InetIsConnected(link.SocketHandle()) == 0; }, 2s));
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_EQ(sim.Stats(portA).accepted, 2u);
}

TEST_F(TcpLinkSimTest, ARelayedRequestGoesBareAndItsReplyComesBackShifted)
{
    // Network controller 2, reader 5 behind it; reader 5 is itself the TCP/IP node.
    Exchange ex(link, portB, "02 47 02 05 25", NET_FORM_318E);
    ASSERT_EQ(ex.result, 1);
    const auto frames = sim.ReceivedFrames(portB);
    // Taken before the direct request below, which would add a second frame on the same port.
    ASSERT_EQ(frames.size(), 1u);
    // The leading 02 47 02, that is controller, code and inner length, is taken off, and the
    // reader receives an ordinary frame of its own.
    EXPECT_EQ(ToHex(frames[0]), ToHex(Reply("05 25")));
    const auto reply = Reply("05 01");   // 7E 04 05 01 X S
    // The reply's length byte 04 moves one place on, behind a new outer length of 05, which is 4
    // plus the byte added. The two checksums are those of the original reply, not calculated
    // again.
    EXPECT_EQ(ex.Rx(7), "7E 05 04 05 01 " + ToHex(&reply[4], 2));

    // The same request in another network form goes as it is.
    Exchange direct(link, portB, "05 25");
    // In the direct form the same reply comes back unshifted, with its address right after the
    // length.
    EXPECT_EQ(direct.Rx(6), ToHex(reply));
}

TEST_F(TcpLinkSimTest, DeviceFaultsFailTheExchange)
{
    struct Case {
        const char* name;
        SimFaultKind kind;
        std::uint32_t flags;
    } cases[] = {
        {"bad XOR", SimFaultKind::BadXor, TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_BAD},
        {"bad SUM", SimFaultKind::BadSum, TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_BAD},
    };
    for (const auto& c : cases) {
        // The fault is set anew for each case and holds for one reply, so nothing carries over
        // into the next one.
        sim.SetFault(portA, {c.kind, 1});
        EXPECT_EQ(Exchange(link, portA, "01 25").result, 0) << c.name;
        EXPECT_EQ(link.ParserFlags(), c.flags) << c.name;
        // A damaged reply fails the exchange but is no reason to close the connection.
        EXPECT_TRUE(link.Connected()) << c.name;
    }
    // Slow bytes still make one good frame.
    sim.SetFault(portA, {SimFaultKind::SlowBytes, 1, 5ms});
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    // Both bad replies and the slow good one came over a single connection.
    EXPECT_EQ(sim.Stats(portA).accepted, 1u);
}

TEST_F(TcpLinkSimTest, DisconnectClosesTheKeptConnection)
{
    ASSERT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_EQ(link.DisconnectTcp(), 1);
    EXPECT_FALSE(link.Connected());
    // The return value speaks for this side only; the simulator's count shows that the close
    // really reached the peer.
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(portA).closedByPeer == 1; }, 2s));
    EXPECT_EQ(link.DisconnectTcp(), 1);   // nothing open: nothing to do
    // Disconnecting is not final: the next exchange connects again by itself, which gives the
    // second accept.
    EXPECT_EQ(Exchange(link, portA, "01 25").result, 1);
    EXPECT_EQ(sim.Stats(portA).accepted, 2u);
}

} // namespace
