#pragma once
// The TCP/IP road: exchanges a framed request with a node at its own IPv4 address and port
// over the sockets kit, keeping one connection open for as long as the following exchanges go
// to the same address and port. An exchange with another address or port, a peer that closed
// or reset the connection, a failed write or read, and Disconnect close it; the next exchange
// connects anew. Failures of a close or a connect are reported to the error log with their
// step (SocketErrorLog.h).
//
// Before a request is written, bytes already waiting on a kept connection (a reply that came
// after its exchange gave up) are discarded, so they never answer the new request.
//
// Threads: Transact and Disconnect run on the link thread; they exclude each other under the
// socket lock. SetIconSink and SetErrorLog before the link thread starts.

#include "server/road/LinkSleeper.h"
#include "server/tcp/SocketErrorLog.h"
#include "server/tcp/SocketKitApi.h"
#include "server/tcp/TcpRoad.h"
#include "server/tcp/TcpStreamParser.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The wait for the peer to accept a connection.
inline constexpr std::chrono::seconds TCP_CONNECT_TIMEOUT{3};
// The socket's time-out: how long one read waits for bytes and one write for room.
inline constexpr std::chrono::seconds TCP_IO_TIMEOUT{15};
// The whole reply must have come within this of the request's write.
inline constexpr std::chrono::milliseconds TCP_REPLY_LIMIT{15000};
// Reads of one exchange at most, each of up to TCP_READ_MAX bytes.
inline constexpr int TCP_READ_ROUNDS = 3000;
inline constexpr std::size_t TCP_READ_MAX = 250;
// The wait before reading again when the kit says it would block.
inline constexpr std::chrono::milliseconds TCP_READ_RETRY_WAIT{10};

struct TcpLinkTimeouts {
    std::chrono::seconds connect = TCP_CONNECT_TIMEOUT;
    std::chrono::seconds io = TCP_IO_TIMEOUT;
    std::chrono::milliseconds reply = TCP_REPLY_LIMIT;
};

class TcpLink final : public TcpRoad {
public:
    // Empty members get the platform's kit, no log and a real sleeper.
    struct Parts {
        std::shared_ptr<SocketKitApi> kit;
        std::shared_ptr<SocketErrorLog> log;
        std::shared_ptr<LinkSleeper> sleeper;
        TcpLinkTimeouts timeouts;
    };

    TcpLink();
    explicit TcpLink(Parts parts);
    ~TcpLink() override;   // closes a kept connection
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    // One exchange (CMcuSio::TcpTransact): `frame` is the framed request (0x7E .. SUM and the
    // 0x00 trailer, `count` bytes). In NET_FORM_318E a CMD_RELAY request is sent as its inner
    // request's own frame, and its good reply is handed back one byte later with LEN + 1 in
    // position 1, as a relayed reply lies. Returns 1 when a good reply frame is in rx from
    // position 0, else 0 (a bad request, a failed connection, write or read, a bad frame or
    // no reply in time). rx must hold at least TCP_PARSE_MIN_BUFFER bytes.
    int Transact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port,
                 std::int32_t networkForm, std::uint8_t* rx, std::size_t rxSize) override;
    int TcpTransact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port,
                    std::int32_t networkForm, std::uint8_t* rx, std::size_t rxSize)
    {
        return Transact(frame, count, address, port, networkForm, rx, rxSize);
    }

    // Feeds received bytes to the exchange's parser (CMcuSio::ParseStream), gathering into rx.
    void ParseStream(std::size_t count, const std::uint8_t* bytes, std::uint8_t* rx, std::size_t rxSize);

    // Closes the kept connection (CMcuSio::DisconnectTcp); the socket counts as closed even
    // when the close fails. Returns 1.
    int DisconnectTcp();
    void Disconnect() override { DisconnectTcp(); }

    // Where the road's tray icons go (IDI_LINK_SENDING before the write, IDI_LINK_WAITING
    // before the reads); none: not shown.
    void SetIconSink(std::function<void(int)> showIcon);
    void SetErrorLog(std::shared_ptr<SocketErrorLog> log);

    // State, for the engine and tests (link thread, or while no exchange runs).
    bool Connected() const;
    // The kit's handle of the kept connection, or INET_INVALID_SOCKET.
    int SocketHandle() const;
    // The address of the kept or last connection, "%d.%d.%d.%d".
    std::string HostText() const;
    std::uint32_t ParserFlags() const;

private:
    // Closes the socket and marks it closed; on a failed close logs `step` and returns false.
    bool CloseSocket(int step);
    void Show(int iconId) const;

    std::shared_ptr<SocketKitApi> kit_;
    std::shared_ptr<SocketErrorLog> log_;
    std::shared_ptr<LinkSleeper> sleeper_;
    TcpLinkTimeouts timeouts_;
    std::function<void(int)> showIcon_;

    mutable std::mutex socketMutex_;   // the socket lock: every use of the socket
    int socket_ = INET_INVALID_SOCKET;
    std::uint32_t address_ = 0;
    std::int32_t port_ = 0;
    std::string hostText_;
    TcpStreamParser parser_;
};
