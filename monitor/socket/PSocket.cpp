/*
 * Carries out request and reply exchanges with a controller over one non-blocking TCP connection,
 * using poll for the waits. Exchange clears old input, reconnects if needed, writes the request
 * and then reads either a checked frame or raw bytes. The descriptor tells whether there is a
 * connection, and a nonzero port tells that Exchange may open a new one. Errors close the
 * descriptor but keep the port, so the next Exchange can connect again. The status bits describe
 * the last exchange.
 */
#include "monitor/socket/PSocket.h"

#include "monitor/socket/PeloxSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace psocket {

namespace {

using SteadyClock = std::chrono::steady_clock;

// What one recv asks for; a reply frame is at most 257 bytes.
constexpr std::size_t READ_CHUNK = 256;

int MsUntil(SteadyClock::time_point deadline)
{
    // Rounded up, so that 0.4 ms left waits 1 ms instead of making poll return at once in a busy
    // loop.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // A deadline already past gives 0: poll then still reports what is ready but does not wait.
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

// Waits for `events` on fd until the deadline; true when they came.
bool WaitFd(int fd, short events, SteadyClock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, MsUntil(deadline));
        // An error or a hang-up also makes poll return 1; the caller learns of it from its next
        // socket call.
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

} // namespace

ReplyGatherer::State ReplyGatherer::Feed(const std::uint8_t* data, std::size_t n)
{
    // The state lasts between calls, so a frame may arrive in pieces of any size. Once there is a
    // verdict, further bytes are ignored.
    for (std::size_t i = 0; i < n && state_ == State::Waiting; ++i) {
        const std::uint8_t b = data[i];
        if (!haveStart_) {
            if (b == FRAME_START) {
                haveStart_ = true;
                buf_[0] = b;
                count_ = 1;
            }
            continue;
        }
        if (!haveLen_) {
            haveLen_ = true;
            buf_[1] = b;
            count_ = 2;
            // LEN counts the bytes after it, XOR and SUM included: with LEN 4 the frame is
            // complete at 6 bytes, and with 255 at 257.
            remaining_ = b;
            // No room for XOR and SUM: a bad frame as it stands.
            if (b < 2) state_ = State::Bad;
            continue;
        }
        buf_[count_++] = b;
        if (--remaining_ == 0)
            state_ = CheckFramePrefix(buf_.data(), count_) == FrameCheck::Good ? State::Good : State::Bad;
    }
    return state_;
}

PSocket::~PSocket() { CloseFd(); }

void PSocket::CloseFd()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool PSocket::Connect(std::uint32_t address, int port)
{
    // The old connection goes even when the new port is refused, and port 0 then keeps Exchange
    // from reconnecting. If only the connection attempt fails, address and port stay and a later
    // Exchange tries them again.
    CloseFd();
    port_ = 0;
    if (port < 1 || port > 65535) return false;
    address_ = address;
    port_ = port;
    return ConnectNow();
}

bool PSocket::ConnectNow()
{
    CloseFd();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port_));
    to.sin_addr.s_addr = htonl(address_);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (rc != 0 && errno == EINPROGRESS) {
        if (WaitFd(fd, POLLOUT, SteadyClock::now() + CONNECT_TIMEOUT)) {
            // A socket becomes writable when the connection attempt fails too, so SO_ERROR
            // decides. If the wait times out, rc is still -1 and the socket is closed below.
            int err = 0;
            socklen_t len = sizeof err;
            rc = (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ? 0 : -1;
        }
    }
    if (rc != 0) {
        ::close(fd);
        return false;
    }
    const int one = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);   // a request is one small write
    fd_ = fd;
    return true;
}

void PSocket::Disconnect()
{
    CloseFd();
    // Without this the next Exchange would open the connection again.
    port_ = 0;
}

bool PSocket::SetType(int type)
{
    if (type != PS_TYPE_RAW && type != PS_TYPE_FRAMED) return false;
    type_ = type;
    return true;
}

std::uint32_t PSocket::Status() const
{
    // The connected bit is taken from the descriptor at the time of the call, so it is right after
    // a later Connect or Disconnect as well.
    return status_ | (fd_ >= 0 ? PS_CONNECTED : 0u);
}

bool PSocket::DrainStale()
{
    // Bytes left from an earlier exchange, such as a late reply, would otherwise be taken for the
    // reply to the next request. True means the input is empty and the connection still stands; an
    // end of stream or an error gives false.
    std::uint8_t scratch[READ_CHUNK];
    for (;;) {
        const ssize_t r = ::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT);
        if (r > 0) continue;
        if (r == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool PSocket::WriteAll(const std::uint8_t* data, std::size_t n)
{
    // One deadline covers the whole request, however many partial sends it takes.
    const auto deadline = SteadyClock::now() + WRITE_TIMEOUT;
    std::size_t done = 0;
    while (done < n) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE, which by default ends the process.
        const ssize_t r = ::send(fd_, data + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            done += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFd(fd_, POLLOUT, deadline)) continue;
        return false;
    }
    return true;
}

std::uint32_t PSocket::Exchange(const std::uint8_t* request, std::uint8_t* reply, std::uint16_t& count)
{
    status_ = 0;
    // count carries the request length in and the reply length out. It is saved before being
    // zeroed, so the early returns report an empty reply.
    const std::size_t n = count;
    count = 0;
    const bool framed = type_ == PS_TYPE_FRAMED;
    if (n > (framed ? std::size_t{PS_MAX_FRAMED_REQUEST} : std::size_t{PS_MAX_RAW_REQUEST})) {
        status_ = PS_TOO_LONG;
        return Status();
    }
    if (n > 0 && request == nullptr) return Status();

    // Draining comes first because it is what detects a connection closed by the peer. The
    // reconnect happens only before the write; a failed write is not repeated, so one call does
    // not send a request twice.
    if (fd_ >= 0 && !DrainStale()) CloseFd();
    if (fd_ < 0 && port_ != 0) ConnectNow();   // the controller dropped us: one new connection
    if (fd_ < 0) {
        status_ = PS_WRITE_FAILED;
        return Status();
    }

    std::size_t total = n;
    if (framed) total = EncodeFrame(request, n, tx_.data(), tx_.size(), true);
    else if (n) std::memcpy(tx_.data(), request, n);
    if (!WriteAll(tx_.data(), total)) {
        CloseFd();
        status_ = PS_WRITE_FAILED;
        return Status();
    }
    status_ |= PS_WRITTEN;
    // Without a reply buffer the call ends after the write; an answer that still arrives is
    // discarded by the next exchange.
    if (reply == nullptr) return Status();
    if (framed) ReadFramed(reply, count);
    else ReadRaw(reply, count);
    return Status();
}

void PSocket::ReadFramed(std::uint8_t* reply, std::uint16_t& count)
{
    // Fixed for the whole frame: bytes that trickle in do not extend it.
    const auto deadline = SteadyClock::now() + REPLY_TIMEOUT;
    ReplyGatherer gatherer;
    std::uint8_t chunk[READ_CHUNK];
    while (gatherer.Verdict() == ReplyGatherer::State::Waiting) {
        if (!WaitFd(fd_, POLLIN, deadline)) break;
        const ssize_t r = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        // Readiness is only a hint, so a read that finds nothing goes back to waiting under the
        // same deadline.
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) {
            if (r == 0) status_ |= PS_PEER_CLOSED;
            CloseFd();
            break;
        }
        gatherer.Feed(chunk, static_cast<std::size_t>(r));
    }
    if (gatherer.Verdict() == ReplyGatherer::State::Waiting) {
        // A frame cut short by the deadline or a closed connection counts as no reply, and its
        // bytes are not handed over.
        status_ |= PS_NO_REPLY;
        return;
    }
    // A bad frame is copied too, so the caller can look at it. The buffer must have room for 257
    // bytes.
    std::memcpy(reply, gatherer.Frame(), gatherer.Size());
    count = static_cast<std::uint16_t>(gatherer.Size());
    status_ |= gatherer.Verdict() == ReplyGatherer::State::Good ? PS_FRAME_OK : PS_FRAME_BAD;
}

void PSocket::ReadRaw(std::uint8_t* reply, std::uint16_t& count)
{
    auto deadline = SteadyClock::now() + REPLY_TIMEOUT;
    std::size_t got = 0;
    while (got < PS_MAX_RAW_REPLY) {
        if (!WaitFd(fd_, POLLIN, deadline)) break;
        const ssize_t r = ::recv(fd_, reply + got, PS_MAX_RAW_REPLY - got, MSG_DONTWAIT);
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (r <= 0) {
            if (r == 0) status_ |= PS_PEER_CLOSED;
            CloseFd();
            break;
        }
        got += static_cast<std::size_t>(r);
        deadline = std::min(deadline, SteadyClock::now() + RAW_QUIET_TIME);
    }
    count = static_cast<std::uint16_t>(got);
    // Raw data has no check bytes, so one byte or more counts as a good reply, even if the peer
    // closed afterwards.
    status_ |= got ? PS_FRAME_OK : PS_NO_REPLY;
}

} // namespace psocket
