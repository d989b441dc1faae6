/*
 * Runs a small TCP server on its own thread, which polls a wake event, the listening socket and at
 * most one connection. Received bytes are recorded, then gathered into frames; each complete frame
 * goes to the simulated door, and its answer is sent back in the shape the current mode asks for.
 * The test thread changes the mode and reads the counters while the server runs, so these are
 * atomic and the byte record has a mutex.
 */
#include "tests/monitor/LoopbackController.h"

#include "protocol/ControllerFrame.h"
#include "protocol/FrameAssembler.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The controller's own pace between the pieces of a split reply.
constexpr std::chrono::milliseconds PIECE_GAP{20};
constexpr int LOOP_POLL_MS = 200;

// send may take only part of the data, hence the loop. MSG_NOSIGNAL keeps a client that has hung
// up from ending the test program with SIGPIPE; after an error the rest is dropped.
void WriteAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
} // namespace

LoopbackController::LoopbackController()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The address asks for port 0, so the system picks a free one and getsockname reads it back.
    // Listening starts before the constructor returns, so a client can connect at once.
    if (listenFd_ < 0 || wakeFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listenFd_, 4) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no loopback port");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
}

LoopbackController::~LoopbackController()
{
    const std::uint64_t one = 1;
    (void)!::write(wakeFd_, &one, sizeof one);
    // The thread must have ended before the descriptors it polls are closed.
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
}

std::vector<std::uint8_t> LoopbackController::Received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void LoopbackController::Reply(int fd, const std::uint8_t* frame, std::size_t size, bool& close)
{
    // The mode is read once, so a change from the test thread cannot mix two behaviours in one
    // reply.
    const Mode mode = mode_;
    if (mode == Mode::CloseOnRequest) {
        close = true;
        return;
    }
    if (mode == Mode::Silent) return;
    // Skipping 0x7E and LEN and leaving off the check bytes turns 7E 04 01 25 DB 01 into the body
    // 01 25.
    std::vector<std::uint8_t> body = door_->Answer(frame + 2, size - FRAME_OVERHEAD);
    std::vector<std::uint8_t> reply(body.size() + FRAME_OVERHEAD);
    reply.resize(EncodeFrame(body.data(), body.size(), reply.data(), reply.size(), false));
    if (mode == Mode::BadXor) reply[reply.size() - 2] ^= 0x5A;
    if (mode == Mode::Noise) {
        reply.insert(reply.begin(), {0x00, 0x13, 0x7F});
        // These two bytes look like the start of another frame, so a client that keeps them would
        // misread its next reply.
        reply.insert(reply.end(), {0x7E, 0x09});
    }
    if (mode == Mode::Pieces) {
        WriteAll(fd, reply.data(), 1);
        std::this_thread::sleep_for(PIECE_GAP);
        WriteAll(fd, reply.data() + 1, 3);
        std::this_thread::sleep_for(PIECE_GAP);
        WriteAll(fd, reply.data() + 4, reply.size() - 4);
        return;
    }
    WriteAll(fd, reply.data(), reply.size());
}

void LoopbackController::Run()
{
    int conn = -1;
    FrameAssembler assembler;
    for (;;) {
        // poll ignores a negative descriptor, so the third entry is harmless while there is no
        // connection.
        pollfd p[3] = {{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {conn, POLLIN, 0}};
        if (::poll(p, 3, LOOP_POLL_MS) < 0) continue;
        if (p[0].revents) break;
        if (p[1].revents & POLLIN) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                if (conn >= 0) ::close(conn);
                conn = fd;
                // Half a frame from the old connection must not be joined to bytes of the new one.
                assembler.Reset();
                ++accepted_;
            }
            continue;
        }
        if (conn < 0 || !(p[2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        std::uint8_t buf[512];
        const ssize_t n = ::recv(conn, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(conn);
            conn = -1;
            continue;
        }
        {
            // Bytes are recorded before the reply goes out, so a test that holds its reply finds
            // the request in Received().
            std::lock_guard<std::mutex> lock(mutex_);
            received_.insert(received_.end(), buf, buf + n);
        }
        std::size_t at = 0;
        bool close = false;
        // One read can hold several frames or part of one; Feed returns how many bytes it took.
        while (at < static_cast<std::size_t>(n) && !close) {
            at += assembler.Feed(buf + at, static_cast<std::size_t>(n) - at);
            if (assembler.Ready()) Reply(conn, assembler.Frame(), assembler.FrameSize(), close);
        }
        if (close) {
            ::close(conn);
            conn = -1;
        }
    }
    if (conn >= 0) ::close(conn);
}
