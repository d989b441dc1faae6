#pragma once
// A door controller on a TCP port of 127.0.0.1 for the PeloxSocket tests: gathers request
// frames from the stream (the 0x00 trailer is line noise to it), lets a SimDoorController
// answer, and misbehaves on request. Keeps every byte it received.

#include "sim/SimDoorController.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackController {
public:
    enum class Mode {
        Answer,          // one write of the reply frame
        Pieces,          // the reply in three writes: 0x7E, then LEN and two bytes, then the rest
        Noise,           // noise before 0x7E and after the frame
        BadXor,          // the reply with its XOR byte wrong
        Silent,          // no reply
        CloseOnRequest,  // closes the connection when a request comes
    };

    LoopbackController();   // listens on a free port; throws when it cannot
    ~LoopbackController();
    LoopbackController(const LoopbackController&) = delete;
    LoopbackController& operator=(const LoopbackController&) = delete;

    std::uint16_t Port() const { return port_; }
    void SetMode(Mode m) { mode_ = m; }
    std::vector<std::uint8_t> Received() const;
    int Accepted() const { return accepted_; }
    SimDoorController& Door() { return *door_; }

private:
    void Run();
    void Reply(int fd, const std::uint8_t* frame, std::size_t size, bool& close);

    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<Mode> mode_{Mode::Answer};
    std::atomic<int> accepted_{0};
    std::shared_ptr<SimDoorController> door_ = std::make_shared<SimDoorController>(1);
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> received_;
    std::thread thread_;
};
