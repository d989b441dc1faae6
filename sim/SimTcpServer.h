#pragma once
// Simulated controller nodes on TCP ports of 127.0.0.1, as TCP/IP nodes of an installation
// are reached: each served node listens on a port of its own and answers the request frames
// that come over any connection to it, with the same device models and faults as on a pty
// (SimLine), plus faults only a connection has: closing without a reply, a reply split into
// pieces with pauses between them.
//
// Dispatch on a port: a good request frame whose DID is the node's number or 255 goes to the
// node; its answer is the reply (no trailer). Bytes outside frames and bad frames are counted
// and get no reply. One thread serves every port and connection; Stop returns promptly, also
// during a slow or split reply, and closes the connections (the listening ports stay).

#include "sim/SimFault.h"
#include "sim/SimNode.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class SimTcpFaultKind {
    None,
    CloseWithoutReply,   // the node closes the connection when a request comes, without answering
    SplitReply,          // the reply in pieces, cut after the bytes in `cuts`, `gap` between pieces
};

struct SimTcpFault {
    SimTcpFaultKind kind = SimTcpFaultKind::None;
    int times = -1;                           // requests it applies to; -1 = until switched off
    std::vector<std::size_t> cuts{1, 5};      // SplitReply: the reply is cut after these byte counts
    std::chrono::milliseconds gap{20};        // SplitReply: the pause between pieces
};

struct SimTcpStats {
    std::uint64_t accepted = 0;           // connections accepted
    std::uint64_t closedByPeer = 0;       // connections the client closed
    std::uint64_t closedWithoutReply = 0; // connections closed by a CloseWithoutReply fault
    std::uint64_t dropped = 0;            // connections closed by DropConnections
    std::uint64_t framesReceived = 0;
    std::uint64_t repliesSent = 0;
    std::uint64_t replyWrites = 0;        // writes that carried reply bytes (pieces of split replies)
    std::uint64_t badFrames = 0;          // bad LEN or checksum
    std::uint64_t noiseBytes = 0;         // bytes outside frames (the 0x00 trailer among them)
    std::uint64_t unanswered = 0;         // good frames without a reply (silenced ones included)
};

class SimTcpServer {
public:
    SimTcpServer();    // throws std::runtime_error when its wake-up descriptor cannot be made
    ~SimTcpServer();   // stops the thread, closes every socket
    SimTcpServer(const SimTcpServer&) = delete;
    SimTcpServer& operator=(const SimTcpServer&) = delete;

    // Serves `node` on 127.0.0.1:port (0: a free port the system picks), before or while the
    // server runs. Returns the port, or 0 when it cannot listen there. Any thread.
    std::uint16_t Serve(std::shared_ptr<SimNode> node, std::uint16_t port = 0);

    // The faults of the node on `port` (kind None switches one off); `times` counts down with
    // each reply (SimFault) or request (SimTcpFault). Any thread.
    void SetFault(std::uint16_t port, const SimFault& fault);
    void SetTcpFault(std::uint16_t port, const SimTcpFault& fault);

    // Closes every open connection to `port` (as a node that restarts); the count shows in
    // Stats().dropped once done. Any thread.
    void DropConnections(std::uint16_t port);

    // Starts and stops the serving thread; both may be called again. Call from one thread.
    void Start();
    void Stop();

    SimTcpStats Stats(std::uint16_t port) const;
    // Every good request frame that came to `port` (0x7E .. SUM), in order.
    std::vector<std::vector<std::uint8_t>> ReceivedFrames(std::uint16_t port) const;
    // When the last byte of the latest reply was written (steady clock); for benchmarks.
    std::chrono::steady_clock::time_point LastReplyEnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
