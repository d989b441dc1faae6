// The simulator on loopback TCP: nodes on their own ports, the line's faults, and the faults
// only a connection has.

#include "protocol/ControllerFrame.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimNetworkController.h"
#include "sim/SimTcpServer.h"
#include "tests/support/Hex.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// Runs SimTcpServer inside the test process and talks to it over real loopback sockets. Frame
// builds the bytes to send or expect, Client sends and collects them, and the server's counters
// show what no reply can show, such as a request left unanswered. The nodes are shared with the
// server, so a test can queue events in a node or ask what reached it. Serve hands out the port
// and comes before Start in these tests. Counters that change without a reply are polled with
// WaitFor, as the server works alongside the test.
constexpr auto REPLY_WAIT = 3000ms;

std::vector<std::uint8_t> Frame(const std::string& bodyHex, bool trailer)
{
    const auto body = FromHex(bodyHex);
    // The buffer has room for the frame and one trailer byte; the resize cuts it to the length
    // EncodeFrame returns. With the trailer, "01 25" becomes 7E 04 01 25 DB 01 00.
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD + 1);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), trailer));
    return f;
}

// The code-under-test side: a plain connection with bounded reads.
class Client {
public:
    explicit Client(std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) throw std::runtime_error("connect");
    }
    ~Client() { ::close(fd_); }
    // MSG_NOSIGNAL turns a send on a connection the server has closed into a failed assertion
    // instead of a SIGPIPE that ends the test program.
    void Send(const std::vector<std::uint8_t>& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // Reads until `count` bytes came, the peer closed, or the wait ended.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds limit = REPLY_WAIT)
    {
        std::vector<std::uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (got.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            // The limit covers the whole call, not each piece, so a reply that trickles in cannot
            // stretch it.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            std::uint8_t buf[512];
            // Never takes more than was asked for, so bytes of a following reply stay in the
            // socket for the next Read.
            const ssize_t n = ::recv(fd_, buf, std::min(sizeof buf, count - got.size()), 0);
            if (n <= 0) {
                // Tells an ended connection from a timeout; both may return fewer bytes than
                // asked, but only this one sets the flag.
                closed = true;
                break;
            }
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    bool closed = false;

private:
    int fd_ = -1;
};

class SimTcpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = sim.Serve(door);
        // Port 0 means there is nothing to connect to, so the test stops here.
        ASSERT_NE(port, 0);
        sim.Start();
    }
    std::shared_ptr<SimDoorController> door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    SimTcpServer sim;
    std::uint16_t port = 0;
};

TEST_F(SimTcpServerTest, ANodeAnswersOnItsOwnPort)
{
    Client c(port);
    c.Send(Frame("01 25", true));
    EXPECT_EQ(ToHex(c.Read(6)), ToHex(Frame("01 01", false)));
    c.Send(Frame("FF 25", true));   // a broadcast is heard too
    EXPECT_EQ(ToHex(c.Read(6)), ToHex(Frame("01 01", false)));
    c.Send(Frame("02 25", true));   // another node's request is not
    // Silence gives nothing to read, so the counter is what shows that the request was handled.
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(port).unanswered == 1; }, REPLY_WAIT));
    // The two check bytes should be DB 01, so 00 00 makes the frame bad; it adds to badFrames and
    // not to the three framesReceived below.
    c.Send(FromHex("55 7E 04 01 25 00 00"));   // noise and a bad frame
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(port).badFrames == 1; }, REPLY_WAIT));

    const auto s = sim.Stats(port);
    EXPECT_EQ(s.accepted, 1u);
    EXPECT_EQ(s.framesReceived, 3u);
    EXPECT_EQ(s.repliesSent, 2u);
    EXPECT_GE(s.noiseBytes, 3u);   // the trailers and the 0x55
    // The request was sent with a trailer but is recorded without it.
    EXPECT_EQ(ToHex(sim.ReceivedFrames(port).at(0)), ToHex(Frame("01 25", false)));
}

TEST_F(SimTcpServerTest, LineFaultsApplyAsOnAPty)
{
    Client c(port);
    // The count of 1 limits the fault to a single reply.
    sim.SetFault(port, {SimFaultKind::BadXor, 1});
    c.Send(Frame("01 25", true));
    const auto bad = c.Read(6);
    ASSERT_EQ(bad.size(), 6u);
    EXPECT_NE(CheckFrameExact(bad.data(), bad.size()), FrameCheck::Good);

    sim.SetFault(port, {SimFaultKind::Silence, 1});
    c.Send(Frame("01 25", true));
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(port).unanswered == 1; }, REPLY_WAIT));
    c.Send(Frame("01 25", true));   // the fault was for one reply
    EXPECT_EQ(ToHex(c.Read(6)), ToHex(Frame("01 01", false)));
}

TEST_F(SimTcpServerTest, CloseWithoutReplyEndsTheConnectionUnanswered)
{
    sim.SetTcpFault(port, {SimTcpFaultKind::CloseWithoutReply, 1});
    Client c(port);
    c.Send(Frame("01 25", true));
    EXPECT_TRUE(c.Read(6).empty());
    EXPECT_TRUE(c.closed);
    // The fault acts before the request reaches the node, so the node's own poll count stays at 0.
    EXPECT_EQ(door->Polls(), 0);   // the node never saw it
    EXPECT_EQ(sim.Stats(port).closedWithoutReply, 1u);

    // The fault is used up, and closing one connection must not stop the server from accepting the
    // next.
    Client again(port);
    again.Send(Frame("01 25", true));
    EXPECT_EQ(again.Read(6).size(), 6u);
    EXPECT_EQ(sim.Stats(port).accepted, 2u);
}

TEST_F(SimTcpServerTest, ASplitReplyComesInItsPieces)
{
    // The sizes cover the first 6 of the reply's 10 bytes and the remaining 4 go out last: 1 + 5 +
    // 4, hence three writes but one reply.
    sim.SetTcpFault(port, {SimTcpFaultKind::SplitReply, 1, {1, 5}, 20ms});
    door->PushEvent({0x11, 0x22, 0x33, 0x44});
    Client c(port);
    c.Send(Frame("01 25", true));
    EXPECT_EQ(ToHex(c.Read(10)), ToHex(Frame("01 03 11 22 33 44", false)));
    EXPECT_EQ(sim.Stats(port).replyWrites, 3u);
    EXPECT_EQ(sim.Stats(port).repliesSent, 1u);
}

TEST_F(SimTcpServerTest, DropConnectionsAndStopEndEveryConnection)
{
    Client a(port), b(port);
    // connect() can succeed while the connection still sits in the listen queue. Without this wait
    // DropConnections might run before the server holds both.
    ASSERT_TRUE(testsupport::WaitFor([&] { return sim.Stats(port).accepted == 2; }, REPLY_WAIT));
    sim.DropConnections(port);
    EXPECT_TRUE(a.Read(1).empty() && a.closed);
    EXPECT_TRUE(b.Read(1).empty() && b.closed);
    EXPECT_TRUE(testsupport::WaitFor([&] { return sim.Stats(port).dropped == 2; }, REPLY_WAIT));

    // Stop comes back at once, also in the middle of a slow reply.
    sim.SetTcpFault(port, {SimTcpFaultKind::SplitReply, 1, {1}, 60s});
    Client c(port);
    c.Send(Frame("01 25", true));
    // The first byte proves that the reply has begun and that its 60 s pause lies ahead, so Stop
    // is tested against a wait in progress.
    EXPECT_EQ(c.Read(1).size(), 1u);
    const auto start = std::chrono::steady_clock::now();
    sim.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(c.Read(10).empty() && c.closed);
}

TEST(SimTcpServerNodes, ANetworkControllerRelaysToItsReaders)
{
    auto net = std::make_shared<SimNetworkController>(SIM_NET_NODE);
    net->AttachSubNode(std::make_shared<SimDoorController>(SIM_SUB_NODE));
    SimTcpServer sim;
    const std::uint16_t port = sim.Serve(net);
    auto other = std::make_shared<SimDoorController>(9);
    // Both nodes are served before the one Start, each on a port of its own.
    const std::uint16_t port2 = sim.Serve(other);
    ASSERT_NE(port2, port);
    sim.Start();
    Client c(port);
    c.Send(Frame("02 47 02 07 25", true));
    // The inner reply's own LEN, then the reader's reply.
    EXPECT_EQ(ToHex(c.Read(7)), ToHex(Frame("04 07 01", false)));
    Client d(port2);
    d.Send(Frame("09 25", true));
    EXPECT_EQ(ToHex(d.Read(6)), ToHex(Frame("09 01", false)));
}

} // namespace
