#pragma once
// One simulated serial line: a pty whose slave side is the COM port the code under test opens,
// with controller nodes attached. A thread reads requests from the master side, gathers
// frames, lets the addressed node answer and writes the reply, applying the node's fault.
//
// Dispatch: a good request frame goes to the attached node whose Number() is its DID (the
// first attached, should two share a number). DID 255 is heard by every attached node, in
// attach order; the first non-empty answer goes on the line (with that node's fault) and the
// later ones are dropped and counted, as a real bus would garble them. Bytes outside frames
// (the engine's 0x00 trailer among them) and frames with a bad LEN or checksum are counted
// and get no reply. Replies carry no trailer; without SlowBytes a reply is written with one
// write(). The slave side stays open inside the line, so clients may close and reopen it.

#include "sim/SimFault.h"
#include "sim/SimNode.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

struct SimLineStats {
    std::uint64_t framesReceived = 0;
    std::uint64_t repliesSent = 0;
    std::uint64_t badFrames = 0;    // bad LEN or checksum
    std::uint64_t noiseBytes = 0;   // bytes outside frames (the engine's 0x00 trailer among them)
    std::uint64_t unanswered = 0;   // good frames that no node answered (silenced ones included)
    std::uint64_t broadcastDropped = 0;   // answers to a broadcast after the first
};

class SimLine {
public:
    SimLine();    // creates the pty; throws std::runtime_error when none can be made
    ~SimLine();   // stops the thread
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    const std::filesystem::path& SlavePath() const;

    // Attach nodes before or while the line runs. A node keeps its number. Any thread.
    void Attach(std::shared_ptr<SimNode> node);
    // Sets the fault of the node with this number (kind None switches it off). Any thread.
    void SetFault(std::uint8_t node, const SimFault& fault);
    // The node's fault as it stands now (its `times` counts down); kind None when there is none.
    SimFault Fault(std::uint8_t node) const;

    // Starts and stops the line's thread; Stop returns promptly, also during a slow reply.
    // Both may be called again; call them from one thread.
    void Start();
    void Stop();

    SimLineStats Stats() const;
    // Every good request frame received so far (0x7E .. SUM), in order.
    std::vector<std::vector<std::uint8_t>> ReceivedFrames() const;
    // When the last byte of the latest reply was written (steady clock); for benchmarks.
    // The clock's epoch until a reply was written.
    std::chrono::steady_clock::time_point LastReplyEnd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
