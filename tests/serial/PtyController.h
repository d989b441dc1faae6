#pragma once
// Plays the far end of a pty for port tests: a thread reads what the port writes and answers
// through a callback. The callback gets every byte since its last answer and returns the
// bytes to write back (possibly none), or nullopt to wait for more.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PtyController {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Answer = std::function<std::optional<Bytes>(const Bytes& pending)>;

    PtyController(int masterFd, Answer answer);
    ~PtyController();
    PtyController(const PtyController&) = delete;
    PtyController& operator=(const PtyController&) = delete;

    // Everything received so far.
    Bytes Received() const;
    // Writes bytes to the port now.
    void Send(const Bytes& bytes) const;

    // An answer for framed requests: once a whole frame is pending, `reply(frame)` is
    // written (it may return nothing: no reply).
    static Answer PerFrame(std::function<Bytes(const Bytes& frame)> reply);

private:
    void Run();

    int fd_;
    Answer answer_;
    mutable std::mutex mutex_;
    Bytes received_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
