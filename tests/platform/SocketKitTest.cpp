// The sockets kit on loopback: results and error codes as the TCP/IP road relies on them.

#include "platform/SocketKit.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t CONNECTION_REFUSED = 0x8004274D;

// A listening socket on 127.0.0.1 that the test accepts from by hand.
class Listener {
public:
    explicit Listener(int backlog = 4)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is left at 0, so the kernel picks a free port; getsockname then tells which
        // one. Tests running side by side cannot collide on a fixed number.
        socklen_t len = sizeof sa;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("no listener");
        port_ = ntohs(sa.sin_port);
    }
    ~Listener()
    {
        if (peer_ >= 0) ::close(peer_);
        ::close(fd_);
    }
    int Port() const { return port_; }
    // The accepted peer of the kit's connection.
    int Accept()
    {
        // Waits at most 5 s, so a connection that never comes fails the test instead of hanging
        // it. The object holds one peer at a time, so call ClosePeer before accepting another.
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return -1;
        peer_ = ::accept(fd_, nullptr, nullptr);
        return peer_;
    }
    void ClosePeer()
    {
        ::close(peer_);
        // Keeps the destructor from closing the same number again, which may by then belong to
        // another socket.
        peer_ = -1;
    }

private:
    int fd_ = -1;
    int peer_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that refuses connections while it lives: bound, not listening.
class RefusingPort {
public:
    RefusingPort()
    {
        // Holding the port bound keeps other programs from getting it and listening there, so the
        // refusal is certain for the life of the object.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class SocketKitTest : public ::testing::Test {
protected:
    // The kit's state is shared by the whole process, so each test starts it anew and TearDown
    // closes what a test left open.
    void SetUp() override { ASSERT_NE(InetInitialize(), 0); }
    void TearDown() override { InetUninitialize(); }
};

// Does not use the fixture, because that would initialize the kit. It also needs earlier tests to
// have shut it down again.
TEST(SocketKitUninitialized, EveryCallFailsUntilInitialized)
{
    EXPECT_EQ(InetConnectEx("127.0.0.1", 1, 1), -1);
    EXPECT_EQ(InetGetLastError(), INET_ERROR_NOT_INITIALIZED);
    char text[128];
    // Error texts must be available even before initialization, or this failure could not be
    // explained to the user.
    ASSERT_NE(InetGetErrorString(INET_ERROR_NOT_INITIALIZED, text, sizeof text), 0);
    EXPECT_STRNE(text, "");
}

TEST_F(SocketKitTest, ExchangesBytesAndSeesThePeerClose)
{
    Listener l;
    const int s = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(s, -1);
    const int peer = l.Accept();
    ASSERT_GE(peer, 0);
    EXPECT_NE(InetIsConnected(s), 0);

    const std::uint8_t request[] = {0x7E, 0x04, 0x01, 0x25, 0xDB, 0x01, 0x00};
    EXPECT_EQ(InetWrite(s, request, sizeof request), static_cast<int>(sizeof request));
    std::uint8_t got[16] = {};
    // TCP may deliver the seven bytes in pieces; MSG_WAITALL gathers them before the comparison.
    ASSERT_EQ(::recv(peer, got, sizeof request, MSG_WAITALL), static_cast<ssize_t>(sizeof request));
    EXPECT_EQ(std::memcmp(got, request, sizeof request), 0);

    ASSERT_EQ(::send(peer, "\x7E\x02", 2, 0), 2);
    ASSERT_EQ(InetSetTimeout(s, 5), 1);
    std::uint8_t buf[250];
    // Returns with the two bytes that are there and does not wait to fill all 250.
    EXPECT_EQ(InetRead(s, buf, sizeof buf), 2);

    l.ClosePeer();
    // 0 means that the peer closed in an orderly way, unlike -1 for an error. The handle remains
    // valid after that and still has to be given back with InetDisconnect.
    EXPECT_EQ(InetRead(s, buf, sizeof buf), 0);
    EXPECT_EQ(InetIsConnected(s), 0);
    EXPECT_EQ(InetDisconnect(s), 0);
}

TEST_F(SocketKitTest, RefusedConnectionGivesTheKitCodeAndText)
{
    RefusingPort refusing;
    EXPECT_EQ(InetConnectEx("127.0.0.1", refusing.Port(), 3), -1);
    EXPECT_EQ(InetGetLastError(), CONNECTION_REFUSED);
    char text[128];
    ASSERT_NE(InetGetErrorString(CONNECTION_REFUSED, text, sizeof text), 0);
    EXPECT_STREQ(text, "Connection refused");
    // A code the kit does not know gives 0, so callers need a text of their own for that case.
    EXPECT_EQ(InetGetErrorString(0x12345678, text, sizeof text), 0);
    char small[5];
    ASSERT_NE(InetGetErrorString(CONNECTION_REFUSED, small, sizeof small), 0);
    // Five bytes hold four characters and the terminator; a longer text is cut, not refused.
    EXPECT_STREQ(small, "Conn");
}

TEST_F(SocketKitTest, BadHostOrPortIsRefusedWithoutLookingAnythingUp)
{
    // Only a complete dotted address is taken: no name, no short form, no trailing blank. The port
    // must lie in 1 to 65535, and a null host is reported like any other bad argument.
    struct Case {
        const char* host;
        int port;
    } cases[] = {{"localhost", 80}, {"1.2.3", 80}, {"", 80}, {"127.0.0.1 ", 80}, {"127.0.0.1", 0},
                 {"127.0.0.1", 65536}, {"127.0.0.1", -1}, {nullptr, 80}};
    for (const auto& c : cases) {
        EXPECT_EQ(InetConnectEx(c.host, c.port, 1), -1) << (c.host ? c.host : "null") << ":" << c.port;
        EXPECT_EQ(InetGetLastError(), INET_ERROR_INVALID_ARGUMENT);
    }
}

TEST_F(SocketKitTest, ConnectGivesUpAfterItsTimeOut)
{
    // A listener whose queue is full drops further connection requests unanswered.
    Listener l(0);
    std::vector<int> queued;
    // Eight non-blocking attempts overfill the queue of a listener made with backlog 0. Their
    // results do not matter, since connect returns before the handshake is done.
    for (int i = 0; i < 8; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<std::uint16_t>(l.Port()));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        (void)::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        queued.push_back(fd);
    }
    const auto start = std::chrono::steady_clock::now();
    const int s = InetConnectEx("127.0.0.1", l.Port(), 1);
    const auto took = std::chrono::steady_clock::now() - start;
    for (const int fd : queued) ::close(fd);
    // Some kernels still take the connection, and then there is no time-out to measure. TearDown
    // closes the socket in that case.
    if (s != -1) GTEST_SKIP() << "this kernel accepted beyond the listen queue";
    EXPECT_EQ(InetGetLastError(), INET_ERROR_TIMED_OUT);
    // Slightly under the full second, to allow for timer rounding.
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
}

TEST_F(SocketKitTest, ReadWaitsNoLongerThanTheTimeOut)
{
    Listener l;
    const int s = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(s, -1);
    ASSERT_GE(l.Accept(), 0);
    std::uint8_t buf[16];

    // A time-out of 0 means do not wait at all, and it has its own error code; with 1 the read
    // waits a second and reports a time-out instead.
    ASSERT_EQ(InetSetTimeout(s, 0), 1);
    EXPECT_EQ(InetRead(s, buf, sizeof buf), -1);
    EXPECT_EQ(InetGetLastError(), INET_ERROR_WOULD_BLOCK);

    ASSERT_EQ(InetSetTimeout(s, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(InetRead(s, buf, sizeof buf), -1);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(InetGetLastError(), INET_ERROR_TIMED_OUT);
    EXPECT_GE(took, 900ms);
    EXPECT_LT(took, 10s);
    EXPECT_EQ(InetDisconnect(s), 0);
}

TEST_F(SocketKitTest, FlushDiscardsWaitingBytesAndNoticesAClose)
{
    Listener l;
    const int s = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(s, -1);
    const int peer = l.Accept();
    ASSERT_EQ(::send(peer, "late reply", 10, 0), 10);
    ASSERT_EQ(InetSetTimeout(s, 0), 1);
    std::uint8_t buf[16];
    // The bytes may arrive after the first flush, so flush and read are repeated until the read
    // finds nothing. A read that catches some of them only causes another round.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            InetFlush(s);
            return InetRead(s, buf, sizeof buf) == -1 && InetGetLastError() == INET_ERROR_WOULD_BLOCK;
        },
        2s));
    EXPECT_NE(InetIsConnected(s), 0);

    l.ClosePeer();
    // The close also needs time to arrive. Flush is what notices it here, as no read is made, and
    // InetIsConnected then turns to 0.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            InetFlush(s);
            return InetIsConnected(s) == 0;
        },
        2s));
    EXPECT_EQ(InetDisconnect(s), 0);
}

TEST_F(SocketKitTest, AClosedHandleIsNeverReused)
{
    Listener l;
    // Nobody accepts this connection; the listen queue completes it, which is enough to get a
    // handle.
    const int a = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(a, -1);
    EXPECT_EQ(InetDisconnect(a), 0);
    EXPECT_NE(InetDisconnect(a), 0);
    EXPECT_EQ(InetGetLastError(), INET_ERROR_INVALID_HANDLE);
    EXPECT_EQ(InetWrite(a, "x", 1), -1);
    EXPECT_EQ(InetIsConnected(a), 0);

    // The system tends to give out the lowest free descriptor number again, so a handle that was
    // just the descriptor could come back here. A caller still holding the old handle would then
    // reach a stranger's connection.
    const int b = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(b, -1);
    EXPECT_NE(b, a);
    EXPECT_EQ(InetDisconnect(b), 0);
}

TEST_F(SocketKitTest, WritingToAClosedPeerFailsWithoutSignal)
{
    Listener l;
    const int s = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(s, -1);
    ASSERT_GE(l.Accept(), 0);
    l.ClosePeer();
    // The first write may still be taken by the kernel; a later one meets the reset.
    const std::string block(4096, 'x');
    // Writing to a reset connection raises SIGPIPE by default, which would end the whole test
    // program. Getting as far as the -1 therefore shows that the kit suppresses the signal.
    const bool failed = testsupport::WaitFor(
        [&] { return InetWrite(s, block.data(), static_cast<int>(block.size())) == -1; }, 5s);
    EXPECT_TRUE(failed);
    EXPECT_NE(InetGetLastError(), 0u);
    EXPECT_EQ(InetDisconnect(s), 0);
}

TEST_F(SocketKitTest, UninitializeClosesWhatIsOpen)
{
    Listener l;
    const int s = InetConnectEx("127.0.0.1", l.Port(), 3);
    ASSERT_NE(s, -1);
    const int peer = l.Accept();
    InetUninitialize();
    pollfd p{peer, POLLIN, 0};
    // The end of a connection also counts as readable, so poll wakes up when the kit closes its
    // side.
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    std::uint8_t b;
    EXPECT_EQ(::recv(peer, &b, 1, MSG_DONTWAIT), 0);   // the kit's side is gone
    // Started again so that the kit can judge the old handle, and so that TearDown finds it
    // initialized.
    ASSERT_NE(InetInitialize(), 0);
    // Handles from before the shutdown must not become valid again.
    EXPECT_NE(InetDisconnect(s), 0);
}

} // namespace
