/*
 * Runs the far end of a pty on a thread of its own, which polls, reads, records the bytes and then
 * lets the callback decide on an answer. The mutex guards the record that Received() copies; the
 * pending bytes stay local to the thread. Destruction raises the stop flag and joins, so the
 * descriptor must stay open until then.
 */
#include "tests/serial/PtyController.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace {
constexpr int kPollMs = 20;   // how soon the thread notices the stop
}

// The thread is the last member declared, so the mutex and the stop flag exist before Run() uses
// them.
PtyController::PtyController(int masterFd, Answer answer)
    : fd_(masterFd), answer_(std::move(answer)), thread_([this] { Run(); })
{
}

PtyController::~PtyController()
{
    stop_ = true;
    thread_.join();
}

PtyController::Bytes PtyController::Received() const
{
    std::lock_guard<std::mutex> lk(mutex_);
    return received_;
}

void PtyController::Send(const Bytes& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

void PtyController::Run()
{
    Bytes pending;
    std::uint8_t buf[512];
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t r = ::read(fd_, buf, sizeof buf);
        if (r <= 0) continue;
        {
            std::lock_guard<std::mutex> lk(mutex_);
            received_.insert(received_.end(), buf, buf + r);
        }
        pending.insert(pending.end(), buf, buf + r);
        if (!answer_) continue;
        if (const std::optional<Bytes> out = answer_(pending)) {
            pending.clear();
            Send(*out);
        }
    }
}

PtyController::Answer PtyController::PerFrame(std::function<Bytes(const Bytes& frame)> reply)
{
    return [reply](const Bytes& pending) -> std::optional<Bytes> {
        // LEN counts the bytes after it, so a frame takes LEN + 2: with LEN 4 the callback waits
        // for 6 bytes.
        if (pending.size() < 2 || pending.size() < static_cast<std::size_t>(pending[1]) + 2) return std::nullopt;
        return reply(pending);
    };
}
