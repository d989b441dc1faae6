#pragma once
// A TCP server on 127.0.0.1 that answers each request frame with the next step of a script:
// pieces of bytes (any bytes: junk, bad frames, late replies) with waits between them, then
// optionally a close. With no step left a request gets nothing. One connection at a time; a
// new connection replaces the old one. For the road's tests of what no honest device does.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct ScriptStep {
    std::chrono::milliseconds delay{0};                // before the first piece
    std::vector<std::vector<std::uint8_t>> pieces;     // written one by one
    std::chrono::milliseconds gap{0};                  // between pieces
    bool close = false;                                // close the connection afterwards
};

class ScriptedTcpServer {
public:
    ScriptedTcpServer();    // listens and starts its thread; throws when it cannot
    ~ScriptedTcpServer();   // stops promptly, also in the middle of a step
    ScriptedTcpServer(const ScriptedTcpServer&) = delete;
    ScriptedTcpServer& operator=(const ScriptedTcpServer&) = delete;

    std::uint16_t Port() const;
    // Appends a step for the next request. Any thread.
    void Add(ScriptStep step);

    int Accepted() const;
    int StepsDone() const;   // steps whose bytes are all written
    // Every request frame received (0x7E .. SUM), in order.
    std::vector<std::vector<std::uint8_t>> Requests() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
