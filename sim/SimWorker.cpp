/*
 * Runs one body on one thread and lets other threads reach it through an eventfd and an atomic
 * flag. Start clears what an earlier run left behind, then launches the body; Stop sets the flag,
 * writes to the eventfd and joins. Pause and WriteAll put that eventfd into their own polls, so a
 * stop interrupts them in mid-wait. SimPollMs turns their remaining time into a poll time-out.
 */
#include "sim/SimWorker.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

SimWorker::SimWorker(const char* owner) : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (wake_ < 0) throw std::runtime_error(std::string(owner) + ": no eventfd");
}

SimWorker::~SimWorker()
{
    // The thread may poll wake_ until it is joined, so the descriptor is closed only after Stop.
    Stop();
    ::close(wake_);
}

void SimWorker::Start(std::function<void()> body)
{
    // A thread whose body has returned stays joinable, so a new Start takes effect only after Stop
    // has joined the old one.
    if (thread_.joinable()) return;
    Drain();
    stopping_ = false;
    thread_ = std::thread(std::move(body));
}

void SimWorker::Stop()
{
    if (!thread_.joinable()) return;
    // The flag before the wake-up: a thread that drains this wake-up finds the flag set.
    stopping_ = true;
    Wake();
    thread_.join();
}

void SimWorker::Wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wake_, &one, sizeof one);
}

void SimWorker::Drain() const
{
    std::uint64_t drain;
    // One read takes the eventfd's whole count and resets it; the next fails with EAGAIN, as the
    // descriptor is non-blocking, and ends the loop.
    while (::read(wake_, &drain, sizeof drain) > 0) {
    }
}

bool SimWorker::Pause(std::chrono::steady_clock::duration d) const
{
    const auto end = std::chrono::steady_clock::now() + d;
    while (!stopping_) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        pollfd p{wake_, POLLIN, 0};
        ::poll(&p, 1, SimPollMs(end - now));
    }
    return false;
}

bool SimWorker::WriteAll(int fd, SimFdKind kind, const std::uint8_t* data, std::size_t n,
                         std::chrono::milliseconds timeout) const
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t done = 0;
    while (done < n) {
        const ssize_t w = kind == SimFdKind::Socket ? ::send(fd, data + done, n - done, MSG_NOSIGNAL)
                                                    : ::write(fd, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const auto now = std::chrono::steady_clock::now();
        // Checked only once a write found no room, so even a zero timeout sends what fits at once.
        // On false, part of the data may already be out.
        if (stopping_ || now >= end) return false;
        pollfd p[2] = {{fd, POLLOUT, 0}, {wake_, POLLIN, 0}};
        ::poll(p, 2, SimPollMs(end - now));
    }
    return true;
}

std::chrono::nanoseconds SimWorker::CpuTime() const
{
    clockid_t id;
    timespec ts{};
    // native_handle() is not const, though reading the clock changes nothing.
    auto& t = const_cast<std::thread&>(thread_);
    // The order matters: native_handle() names a thread only while thread_ is joinable.
    if (!t.joinable() || ::pthread_getcpuclockid(t.native_handle(), &id) != 0 || ::clock_gettime(id, &ts) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

int SimPollMs(std::chrono::steady_clock::duration d, std::chrono::milliseconds cap)
{
    // 1.2 ms gives 2, a time already past gives 0, and 90 s gives the default cap of 60000, so
    // callers loop until their own end time.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, cap.count()));
}
