#pragma once
// The thread of a simulated device, stopped through a flag and woken through an eventfd. The
// thread polls WakeFd() beside its own descriptors, so Stop and other wake-ups never wait out
// a poll time-out. The owner starts and stops it from one thread; the body runs on its own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

// How SimWorker::WriteAll puts bytes on a descriptor: write(2) on a pty, send(2) without
// SIGPIPE on a socket.
enum class SimFdKind { Pty, Socket };

class SimWorker {
public:
    // Creates the eventfd; throws std::runtime_error naming `owner` when it cannot.
    explicit SimWorker(const char* owner);
    ~SimWorker();   // stops the thread, closes the eventfd
    SimWorker(const SimWorker&) = delete;
    SimWorker& operator=(const SimWorker&) = delete;

    // Runs `body` on a new thread, with wake-ups left from before drained and the stop flag
    // cleared. Does nothing while a thread runs. The owner's thread.
    void Start(std::function<void()> body);
    // Sets the stop flag, wakes the thread and joins it; does nothing when none runs. The body
    // is to return soon after Stopping() turns true. The owner's thread.
    void Stop();

    // Makes WakeFd() readable until Drain(). Any thread.
    void Wake() const;
    // Empties the eventfd; the thread calls it once a poll has found WakeFd() readable.
    void Drain() const;
    int WakeFd() const { return wake_; }
    // True from Stop until the next Start. Any thread.
    bool Stopping() const { return stopping_; }

    // Waits up to `d` for Stop; true when the time has passed, false when stopping. The
    // thread calls it for the pauses of slow replies.
    bool Pause(std::chrono::steady_clock::duration d) const;
    // Writes `n` bytes to the non-blocking `fd`, waiting for room up to `timeout` in all (a
    // client that never reads); Stop cuts the wait short. True when all were written. The
    // thread's.
    bool WriteAll(int fd, SimFdKind kind, const std::uint8_t* data, std::size_t n,
                  std::chrono::milliseconds timeout) const;

    // CPU time the running thread has used so far; zero when none runs. The owner's thread.
    std::chrono::nanoseconds CpuTime() const;

private:
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A poll(2) time-out in milliseconds for the duration `d`: rounded up, so a wait never ends
// early, and held to 0 .. `cap`.
int SimPollMs(std::chrono::steady_clock::duration d, std::chrono::milliseconds cap = std::chrono::milliseconds{60000});
