#pragma once
// What the TCP/IP road's tests share: the kit made ready for the test's life, frames from hex,
// a recorder for the road's log steps, and a kit whose closes can be made to fail.

#include "platform/SocketKit.h"
#include "protocol/ControllerFrame.h"
#include "server/tcp/SocketErrorLog.h"
#include "server/tcp/SocketKitApi.h"
#include "server/tcp/TcpLink.h"
#include "tests/support/Hex.h"

#include <arpa/inet.h>
#include <array>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace tcptest {

inline constexpr std::uint32_t LOOPBACK = 0x7F000001;   // 127.0.0.1
inline constexpr std::uint32_t INJECTED_CLOSE_ERROR = 0x80042746;

// A port of 127.0.0.1 that refuses connections for as long as the object lives: bound but
// not listening, so no other test can take it meanwhile.
class RefusingPort {
public:
    RefusingPort()
    {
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
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

struct KitScope {
    KitScope() { InetInitialize(); }
    ~KitScope() { InetUninitialize(); }
};

// The request frame of a payload (DID, CTL, data), with the 0x00 trailer.
inline std::vector<std::uint8_t> Request(const std::string& payloadHex)
{
    const auto body = testsupport::FromHex(payloadHex);
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD + 1);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), true));
    return f;
}

// A reply frame around a body (DID, code, data), without trailer.
inline std::vector<std::uint8_t> Reply(const std::string& bodyHex)
{
    const auto body = testsupport::FromHex(bodyHex);
    std::vector<std::uint8_t> f(body.size() + FRAME_OVERHEAD);
    f.resize(EncodeFrame(body.data(), body.size(), f.data(), f.size(), false));
    return f;
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class RecordingSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override { waits.push_back(d); }
    std::vector<std::chrono::milliseconds> waits;
};

struct LoggedStep {
    int step;
    std::int64_t code;
    std::string host;
    bool operator==(const LoggedStep&) const = default;
};

class RecordingSocketLog final : public SocketErrorLog {
public:
    void LogSocketError(int step, std::int64_t error, std::string_view hostText) override
    {
        std::lock_guard lock(mutex_);
        steps_.push_back({step, error, std::string(hostText)});
    }
    std::vector<LoggedStep> Steps() const
    {
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LoggedStep> steps_;
};

// The platform's kit, with closes that report a failure on request (the close itself happens,
// as on Linux) and writes that fail on request, and a record of every handle closed.
class FaultyKit final : public PlatformSocketKit {
public:
    int Write(int socket, const std::uint8_t* bytes, int count) override
    {
        if (failWrites > 0) {
            --failWrites;
            injected_ = true;
            return -1;
        }
        injected_ = false;
        return PlatformSocketKit::Write(socket, bytes, count);
    }
    int Disconnect(int socket) override
    {
        closed.push_back(socket);
        const int r = PlatformSocketKit::Disconnect(socket);
        if (failCloses > 0) {
            --failCloses;
            injected_ = true;
            return 1;
        }
        injected_ = false;
        return r;
    }
    int Read(int socket, std::uint8_t* buffer, int size) override
    {
        if (wouldBlockReads > 0) {
            --wouldBlockReads;
            wouldBlock_ = true;
            return -1;
        }
        wouldBlock_ = false;
        return PlatformSocketKit::Read(socket, buffer, size);
    }
    std::uint32_t GetLastError() override
    {
        if (wouldBlock_) return INET_ERROR_WOULD_BLOCK;
        return injected_ ? INJECTED_CLOSE_ERROR : PlatformSocketKit::GetLastError();
    }
    int ConnectEx(const char* host, int port, int timeoutSeconds) override
    {
        injected_ = false;
        return PlatformSocketKit::ConnectEx(host, port, timeoutSeconds);
    }

    int failCloses = 0;
    int failWrites = 0;
    int wouldBlockReads = 0;   // reads that report "would block" before reading
    std::vector<int> closed;

private:
    bool injected_ = false;
    bool wouldBlock_ = false;
};

// One exchange of a payload; the reply (or whatever is in rx) as hex of `n` bytes.
struct Exchange {
    std::array<std::uint8_t, 8192> rx{};
    int result = 0;

    Exchange(TcpLink& link, std::uint16_t port, const std::string& payloadHex, std::int32_t form = 1,
             std::uint32_t address = LOOPBACK)
    {
        const auto f = Request(payloadHex);
        result = link.Transact(f.data(), f.size(), address, port, form, rx.data(), rx.size());
    }
    std::string Rx(std::size_t n) const { return testsupport::ToHex(rx.data(), n); }
};

} // namespace tcptest
