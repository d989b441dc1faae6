#include "server/tcp/TcpLink.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "server/road/LinkIndicator.h"
#include "protocol/NetworkForm.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Frame positions: 0x7E, LEN, DID, CTL; a CMD_RELAY request then holds the inner length and
// the inner request (DID, CTL, data).
constexpr std::size_t F_LEN = 1;
constexpr std::size_t F_CTL = 3;
constexpr std::size_t F_INNER_LEN = 4;
constexpr std::size_t F_INNER_BODY = 5;
// A CMD_RELAY body: DID, CTL, inner length, then the inner request.
constexpr std::size_t RELAY_HEAD = 3;
// The shortest request frame: 0x7E, LEN, DID, CTL, XOR, SUM.
constexpr std::size_t MIN_REQUEST = FRAME_OVERHEAD + FRAME_MIN_BODY;
// The longest: a frame of LEN 255 and the trailer.
constexpr std::size_t MAX_REQUEST = FRAME_MAX_BYTES + 1;
// A relayed reply is moved one byte on: positions 0..254 to 1..255.
constexpr std::size_t RELAY_SHIFT_BYTES = 255;

std::string HostTextOf(std::uint32_t a)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFFu, (a >> 16) & 0xFFu, (a >> 8) & 0xFFu,
                  a & 0xFFu);
    return text;
}

// The inner request of a CMD_RELAY frame as its own frame with trailer, into out; its byte
// count, or 0 when the inner length does not fit the request (fewer than DID and CTL, or more
// bytes than the request carries).
std::size_t UnwrapRelay(const std::uint8_t* frame, std::size_t count, std::uint8_t* out, std::size_t outSize)
{
    const std::size_t len = frame[F_LEN];
    if (len < FRAME_MIN_BODY + 2 || len + 2 > count) return 0;
    const std::size_t outerBody = len - 2;
    if (outerBody < RELAY_HEAD) return 0;
    const std::size_t inner = frame[F_INNER_LEN];
    if (inner < FRAME_MIN_BODY || inner > outerBody - RELAY_HEAD) return 0;
    return EncodeFrame(frame + F_INNER_BODY, inner, out, outSize, true);
}

} // namespace

TcpLink::TcpLink() : TcpLink(Parts{}) {}

TcpLink::TcpLink(Parts parts)
    : kit_(parts.kit ? std::move(parts.kit) : std::make_shared<PlatformSocketKit>()),
      log_(parts.log ? std::move(parts.log) : std::make_shared<NoSocketErrorLog>()),
      sleeper_(parts.sleeper ? std::move(parts.sleeper) : std::make_shared<RealSleeper>()),
      timeouts_(parts.timeouts)
{
}

TcpLink::~TcpLink()
{
    DisconnectTcp();
}

void TcpLink::SetIconSink(std::function<void(int)> showIcon)
{
    showIcon_ = std::move(showIcon);
}

void TcpLink::SetErrorLog(std::shared_ptr<SocketErrorLog> log)
{
    std::lock_guard lock(socketMutex_);
    log_ = log ? std::move(log) : std::make_shared<NoSocketErrorLog>();
}

void TcpLink::Show(int iconId) const
{
    if (showIcon_) showIcon_(iconId);
}

bool TcpLink::CloseSocket(int step)
{
    const int failed = kit_->Disconnect(socket_);
    // The kit has released the handle either way; keeping it would close it a second time.
    socket_ = INET_INVALID_SOCKET;
    if (failed == 0) return true;
    log_->LogSocketError(step, kit_->GetLastError(), hostText_);
    return false;
}

int TcpLink::Transact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port,
                      std::int32_t networkForm, std::uint8_t* rx, std::size_t rxSize)
{
    if (frame == nullptr || rx == nullptr || rxSize < TCP_PARSE_MIN_BUFFER) return 0;
    if (count < MIN_REQUEST || count > MAX_REQUEST || frame[0] != FRAME_START) return 0;

    std::lock_guard lock(socketMutex_);
    parser_.Reset();

    if (socket_ != INET_INVALID_SOCKET) {
        if (address != address_ || port != port_) {
            if (!CloseSocket(TCP_STEP_CLOSE_OTHER)) return 0;
        } else {
            // A late reply of an earlier exchange must not answer this one.
            kit_->Flush(socket_);
            if (!kit_->IsConnected(socket_) && !CloseSocket(TCP_STEP_CLOSE_LOST)) return 0;
        }
    }

    if (socket_ == INET_INVALID_SOCKET) {
        address_ = address;
        port_ = port;
        hostText_ = HostTextOf(address);
        socket_ = kit_->ConnectEx(hostText_.c_str(), port, static_cast<int>(timeouts_.connect.count()));
        if (socket_ == INET_INVALID_SOCKET) {
            log_->LogSocketError(TCP_STEP_CONNECT, kit_->GetLastError(), hostText_);
            return 0;
        }
        kit_->SetTimeout(socket_, static_cast<int>(timeouts_.io.count()));
    }

    const std::uint8_t* out = frame;
    std::size_t outCount = count;
    std::array<std::uint8_t, MAX_REQUEST> bare{};
    const bool unwrapped = networkForm == NET_FORM_318E && frame[F_CTL] == CMD_RELAY;
    if (unwrapped) {
        outCount = UnwrapRelay(frame, count, bare.data(), bare.size());
        if (outCount == 0) return 0;
        out = bare.data();
    }

    Show(IDI_LINK_SENDING);
    if (kit_->Write(socket_, out, static_cast<int>(outCount)) == -1) {
        kit_->Flush(socket_);
        // A connection already lost is left for the next exchange to close.
        if (kit_->IsConnected(socket_)) CloseSocket(TCP_STEP_CLOSE_WRITE);
        return 0;
    }

    Show(IDI_LINK_WAITING);
    const auto deadline = std::chrono::steady_clock::now() + timeouts_.reply;
    std::array<std::uint8_t, TCP_READ_MAX> piece{};
    for (int round = 0; round < TCP_READ_ROUNDS && !parser_.Complete(); ++round) {
        // A peer that trickles bytes without ever ending a frame holds the link no longer.
        if (round > 0 && std::chrono::steady_clock::now() >= deadline) break;
        const int got = kit_->Read(socket_, piece.data(), static_cast<int>(piece.size()));
        if (got > 0) {
            ParseStream(static_cast<std::size_t>(got), piece.data(), rx, rxSize);
            continue;
        }
        if (got < 0) {
            const std::uint32_t e = kit_->GetLastError();
            if (e == INET_ERROR_WOULD_BLOCK || e == INET_ERROR_IN_PROGRESS) {
                sleeper_->Sleep(TCP_READ_RETRY_WAIT);
                continue;
            }
            // Nothing within the socket's time-out: no reply, the connection stays.
            if (e == INET_ERROR_TIMED_OUT) break;
        }
        // The peer closed, or the read failed.
        if (!CloseSocket(TCP_STEP_CLOSE_READ)) return 0;
        break;
    }

    if (parser_.Good()) {
        const std::size_t len = rx[F_LEN];
        // A relayed reply of LEN 255 would need a LEN of 256 in the relayed layout.
        if (CheckFramePrefix(rx, len + 2) != FrameCheck::Good || (unwrapped && len == 0xFF)) {
            parser_.MarkRecheckFailed();
        } else if (unwrapped) {
            std::memmove(rx + 1, rx, RELAY_SHIFT_BYTES);
            rx[0] = FRAME_START;
            rx[1] = static_cast<std::uint8_t>(len + 1);
        }
    }
    return parser_.Good() ? 1 : 0;
}

void TcpLink::ParseStream(std::size_t count, const std::uint8_t* bytes, std::uint8_t* rx, std::size_t rxSize)
{
    parser_.Feed(bytes, count, rx, rxSize);
}

int TcpLink::DisconnectTcp()
{
    std::lock_guard lock(socketMutex_);
    if (socket_ != INET_INVALID_SOCKET) {
        if (kit_->Disconnect(socket_) != 0) (void)kit_->GetLastError();
        socket_ = INET_INVALID_SOCKET;
    }
    return 1;
}

bool TcpLink::Connected() const
{
    std::lock_guard lock(socketMutex_);
    return socket_ != INET_INVALID_SOCKET;
}

int TcpLink::SocketHandle() const
{
    std::lock_guard lock(socketMutex_);
    return socket_;
}

std::string TcpLink::HostText() const
{
    std::lock_guard lock(socketMutex_);
    return hostText_;
}

std::uint32_t TcpLink::ParserFlags() const
{
    std::lock_guard lock(socketMutex_);
    return parser_.Flags();
}
