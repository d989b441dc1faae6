// SendFrame's TCP/IP steps with the real road against the simulator on loopback: a single
// node, the relayed form, and broadcasts in LINK_TCPIP_ONLY and in LINK_SERIAL (the serial
// line a pty with the simulator on it).

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/NetworkForm.h"
#include "server/tcp/TcpLink.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimTcpServer.h"
#include "tests/tcp/TcpTestRig.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>

using tcptest::LOOPBACK;
using tcptest::Reply;
using testsupport::ToHex;

namespace {

class TcpSendFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        portA = tcpSim.Serve(doorA);
        portC = tcpSim.Serve(singleAddress);
        tcpSim.Start();
        share->networkForm = NET_FORM_5XX_6XXE;
    }

    // Opens the link on Comm/Port = `port`: "COM7" for TCP/IP only, "COM1" for the serial
    // line with the simulator on it.
    void Build(const std::string& port)
    {
        if (port == "COM1") {
            line = std::make_unique<SimLine>();
            line->Attach(serialDoor);
            line->Start();
            env.LinkDevice("COM1", line->SlavePath());
        }
        profile.WriteString("Comm", "Port", port);
        CMcuSio::Parts parts;
        parts.tcp = tcp;
        parts.share = share.get();
        sio = std::make_unique<CMcuSio>(profile, parts);
        ASSERT_EQ(sio->OpenLink(), 1);
    }

    void TcpNode(std::uint8_t node, std::uint16_t port, bool polled = true, int type = 0)
    {
        share->tcpNode[node] = 1;
        share->tcpAddress[node] = LOOPBACK;
        share->tcpPort[node] = port;
        share->pollNode[node] = polled ? 1 : 0;
        share->nodeType[node] = type;
    }

    int Send(const std::string& payloadHex)
    {
        const auto p = testsupport::FromHex(payloadHex);
        std::memcpy(sio->TransmitBuffer() + CMcuSio::PAYLOAD_OFFSET, p.data(), p.size());
        return sio->SendFrame(p.size());
    }
    std::string Rx(std::size_t n) const { return ToHex(sio->ReceiveBuffer(), n); }

    testsupport::TestEnv env;
    tcptest::KitScope kit;
    std::shared_ptr<SimDoorController> doorA = std::make_shared<SimDoorController>(1);
    // Controller type 16 answers only as node 1.
    std::shared_ptr<SimDoorController> singleAddress = std::make_shared<SimDoorController>(1, 16);
    std::shared_ptr<SimDoorController> serialDoor = std::make_shared<SimDoorController>(3);
    SimTcpServer tcpSim;
    std::unique_ptr<SimLine> line;
    std::uint16_t portA = 0, portC = 0;
    platform::Profile profile{"537Server"};
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    std::shared_ptr<TcpLink> tcp = std::make_shared<TcpLink>();
    std::unique_ptr<CMcuSio> sio;
};

TEST_F(TcpSendFrameTest, ANodeOnTcpIpIsReachedOverItsKeptConnection)
{
    Build("COM7");
    ASSERT_EQ(sio->LinkMode(), LINK_TCPIP_ONLY);
    TcpNode(1, portA);
    ASSERT_EQ(Send("01 25"), 1);
    EXPECT_EQ(Rx(6), ToHex(Reply("01 01")));
    ASSERT_EQ(Send("01 25"), 1);
    EXPECT_EQ(tcpSim.Stats(portA).accepted, 1u);
    EXPECT_EQ(ToHex(tcpSim.ReceivedFrames(portA)[0]), ToHex(Reply("01 25")));
}

TEST_F(TcpSendFrameTest, ARelayedRequestReachesItsReaderBareAndComesBackRelayed)
{
    Build("COM7");
    share->networkForm = NET_FORM_318E;
    auto reader = std::make_shared<SimDoorController>(5);
    const std::uint16_t portR = tcpSim.Serve(reader);
    TcpNode(5, portR);
    ASSERT_EQ(Send("02 47 02 05 25"), 1);
    EXPECT_EQ(ToHex(tcpSim.ReceivedFrames(portR).at(0)), ToHex(Reply("05 25")));
    const auto bare = Reply("05 01");
    EXPECT_EQ(Rx(7), "7E 05 04 05 01 " + ToHex(&bare[4], 2));

    // Scan start and stop to a TCP/IP node in this form are never sent.
    EXPECT_EQ(Send("05 30"), 0);
    EXPECT_EQ(tcpSim.Stats(portR).framesReceived, 1u);
}

TEST_F(TcpSendFrameTest, BroadcastOnTcpIpOnlyGoesToEveryPolledTcpNode)
{
    Build("COM7");
    tcptest::RefusingPort refusing;
    const std::uint16_t dead = refusing.Port();
    TcpNode(1, portA);
    TcpNode(4, portC, true, 16);
    TcpNode(9, dead, false);    // not polled: not contacted
    TcpNode(12, dead, true);    // polled but nobody listens
    EXPECT_EQ(Send("FF 25"), 0);

    EXPECT_EQ(ToHex(tcpSim.ReceivedFrames(portA).at(0)), ToHex(Reply("FF 25")));
    EXPECT_EQ(ToHex(tcpSim.ReceivedFrames(portC).at(0)), ToHex(Reply("01 25")));   // re-addressed to DID 1
    char expected[100];
    std::snprintf(expected, sizeof expected, "Tx Error to: 012 IP: 127.000.000.001  Port: %04d", dead);
    EXPECT_EQ(sio->LastBroadcastError(), expected);
    // The last good reply, named after its node.
    const auto reply = Reply("01 04");
    EXPECT_EQ(Rx(6), "7E 04 04 04 " + ToHex(&reply[4], 2));

    share->tcpNode[12] = 0;
    EXPECT_EQ(Send("FF 25"), 1);
}

TEST_F(TcpSendFrameTest, BroadcastWithoutAPolledTcpNodeLeavesTheBufferEmpty)
{
    Build("COM7");
    TcpNode(1, portA, false);
    EXPECT_EQ(Send("FF 25"), 1);
    EXPECT_EQ(Rx(8), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(tcpSim.Stats(portA).accepted, 0u);
}

TEST_F(TcpSendFrameTest, BroadcastOnTheSerialLinkReachesTcpNodesThenTheLine)
{
    Build("COM1");
    ASSERT_EQ(sio->LinkMode(), LINK_SERIAL);
    TcpNode(1, portA);
    TcpNode(4, portC, true, 16);
    ASSERT_EQ(Send("FF 25"), 1);
    EXPECT_EQ(tcpSim.Stats(portA).framesReceived, 1u);
    EXPECT_EQ(tcpSim.Stats(portC).framesReceived, 1u);
    ASSERT_EQ(line->ReceivedFrames().size(), 1u);
    EXPECT_EQ(ToHex(line->ReceivedFrames()[0]), ToHex(Reply("FF 25")));
    EXPECT_EQ(Rx(6), ToHex(Reply("03 01")));   // the serial line's reply alone

    // A node that fails over TCP/IP does not change the serial line's result.
    tcptest::RefusingPort refusing;
    TcpNode(12, refusing.Port());
    EXPECT_EQ(Send("FF 25"), 1);
}

} // namespace
