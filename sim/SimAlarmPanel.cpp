#include "sim/SimAlarmPanel.h"

#include "sim/SimPty.h"
#include "sim/SimWorker.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

// The thread looks at its queue and the stop flag at least this often.
constexpr std::chrono::milliseconds PANEL_TICK{5};
// How long one write waits for room on the line before the thread looks at its queue again;
// Stop and Send wake it at once.
constexpr std::chrono::milliseconds PANEL_WRITE_WAIT{100};
constexpr std::size_t PANEL_WRITE_CHUNK = 4096;
// Printed bytes are cut off the queue's front once this many have gathered.
constexpr std::size_t PANEL_COMPACT_AT = 1 << 20;

} // namespace

struct SimAlarmPanel::Impl {
    SimPty pty{"SimAlarmPanel"};

    mutable std::mutex mutex;   // guards the fields below up to the worker
    std::string queued;       // bytes from `sent` on are still to print
    std::size_t sent = 0;     // printed bytes at the front of `queued`, cut off now and then
    unsigned pace = 0;
    std::uint64_t written = 0;

    SimWorker worker{"SimAlarmPanel"};   // woken by Send too; last: it is stopped before the rest goes

    void Run();
    // Waits up to `d` for a wake-up (Send or Stop) and takes it.
    void Nap(std::chrono::milliseconds d) const;
};

SimAlarmPanel::SimAlarmPanel() : impl_(std::make_unique<Impl>()) {}

SimAlarmPanel::~SimAlarmPanel()
{
    Stop();
}

const std::filesystem::path& SimAlarmPanel::SlavePath() const
{
    return impl_->pty.SlavePath();
}

std::string SimAlarmPanel::MakeRecord(const SimQrvRecord& r)
{
    char head[32];
    std::snprintf(head, sizeof head, "* %04d/%02d/%02d %02d:%02d:%02d\r\n", r.year % 10000, r.month % 100, r.day % 100,
                  r.hour % 100, r.minute % 100, r.second % 100);
    std::string rec(head);
    rec += "Node: ";
    rec += static_cast<char>('0' + (r.node % 10 + 10) % 10);
    rec += "  ";
    rec += r.number.substr(0, 7);
    rec.resize(39, ' ');
    rec += ' ';
    rec += r.eventText.substr(0, 12);
    rec.resize(52, ' ');
    for (int i = 0; i < 6; ++i) rec += "\r\n";
    return rec;
}

void SimAlarmPanel::Send(std::string_view bytes)
{
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->queued.append(bytes);
    }
    impl_->worker.Wake();
}

void SimAlarmPanel::SetPace(unsigned bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pace = bytesPerSecond;
}

void SimAlarmPanel::Start()
{
    Impl& d = *impl_;
    d.worker.Start([&d] { d.Run(); });
}

void SimAlarmPanel::Stop()
{
    impl_->worker.Stop();
}

std::uint64_t SimAlarmPanel::BytesWritten() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->written;
}

bool SimAlarmPanel::Idle() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->sent == impl_->queued.size();
}

std::chrono::nanoseconds SimAlarmPanel::ThreadCpuTime() const
{
    return impl_->worker.CpuTime();
}

void SimAlarmPanel::Impl::Nap(std::chrono::milliseconds d) const
{
    pollfd p{worker.WakeFd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(d.count())) > 0) worker.Drain();
}

void SimAlarmPanel::Impl::Run()
{
    using Clock = std::chrono::steady_clock;
    // Pacing: the bytes allowed since the pace began, so that rounding never adds up.
    auto paceStart = Clock::now();
    std::uint64_t pacedWritten = 0;
    unsigned lastPace = 0;
    bool inStretch = false;   // bytes have been waiting since paceStart
    std::string chunk;
    while (!worker.Stopping()) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (sent == queued.size()) {
                inStretch = false;   // time spent idle earns no burst later
                lock.unlock();
                Nap(PANEL_TICK);
                continue;
            }
            if (!inStretch || pace != lastPace) {
                inStretch = true;
                lastPace = pace;
                paceStart = Clock::now();
                pacedWritten = 0;
            }
            std::size_t n = std::min(queued.size() - sent, PANEL_WRITE_CHUNK);
            if (pace != 0) {
                const double seconds = std::chrono::duration<double>(Clock::now() - paceStart).count();
                const auto allowed = static_cast<std::uint64_t>(seconds * pace) + 1;
                n = std::min<std::uint64_t>(n, allowed > pacedWritten ? allowed - pacedWritten : 0);
            }
            if (n == 0) {
                // Ahead of the pace: wait for the next byte's turn.
                lock.unlock();
                Nap(PANEL_TICK);
                continue;
            }
            chunk.assign(queued, sent, n);
        }

        pollfd p[2] = {{pty.Master(), POLLOUT, 0}, {worker.WakeFd(), POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(PANEL_WRITE_WAIT.count())) <= 0) continue;
        if (p[1].revents & POLLIN) worker.Drain();
        if (!(p[0].revents & POLLOUT)) continue;
        const ssize_t w = ::write(pty.Master(), chunk.data(), chunk.size());
        if (w <= 0) continue;
        std::lock_guard<std::mutex> lock(mutex);
        sent += static_cast<std::size_t>(w);
        if (sent == queued.size() || sent > PANEL_COMPACT_AT) {
            queued.erase(0, sent);
            sent = 0;
        }
        written += static_cast<std::uint64_t>(w);
        pacedWritten += static_cast<std::uint64_t>(w);
    }
}
