#include "sim/SimAlarmPanel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <stdexcept>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The thread looks at its queue and the stop flag at least this often.
constexpr std::chrono::milliseconds PANEL_TICK{5};
// How long one write waits for room on the line before the thread looks at the stop flag.
constexpr std::chrono::milliseconds PANEL_WRITE_WAIT{100};
constexpr std::size_t PANEL_WRITE_CHUNK = 4096;
// Printed bytes are cut off the queue's front once this many have gathered.
constexpr std::size_t PANEL_COMPACT_AT = 1 << 20;

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

struct SimAlarmPanel::Impl {
    int master = -1;
    int keepSlave = -1;   // keeps the slave side from hanging up between the client's opens
    std::filesystem::path slavePath;

    mutable std::mutex mutex;   // guards the fields below
    std::condition_variable changed;
    std::string queued;       // bytes from `sent` on are still to print
    std::size_t sent = 0;     // printed bytes at the front of `queued`, cut off now and then
    unsigned pace = 0;
    std::uint64_t written = 0;
    bool stopping = false;

    std::thread thread;

    void Run();
};

SimAlarmPanel::SimAlarmPanel() : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (d.master < 0 || ::grantpt(d.master) != 0 || ::unlockpt(d.master) != 0) {
        CloseFd(d.master);
        throw std::runtime_error("no pty for the alarm panel");
    }
    char name[128];
    if (::ptsname_r(d.master, name, sizeof name) != 0) {
        CloseFd(d.master);
        throw std::runtime_error("no pty name for the alarm panel");
    }
    d.slavePath = name;
    d.keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d.keepSlave >= 0) {
        termios t{};
        if (::tcgetattr(d.keepSlave, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(d.keepSlave, TCSANOW, &t);
        }
    }
}

SimAlarmPanel::~SimAlarmPanel()
{
    Stop();
    CloseFd(impl_->keepSlave);
    CloseFd(impl_->master);
}

const std::filesystem::path& SimAlarmPanel::SlavePath() const
{
    return impl_->slavePath;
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
    impl_->changed.notify_all();
}

void SimAlarmPanel::SetPace(unsigned bytesPerSecond)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pace = bytesPerSecond;
}

void SimAlarmPanel::Start()
{
    Impl& d = *impl_;
    if (d.thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.stopping = false;
    }
    d.thread = std::thread([&d] { d.Run(); });
}

void SimAlarmPanel::Stop()
{
    Impl& d = *impl_;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.stopping = true;
    }
    d.changed.notify_all();
    if (d.thread.joinable()) d.thread.join();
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
    clockid_t id;
    timespec ts{};
    std::thread& t = impl_->thread;
    if (!t.joinable() || ::pthread_getcpuclockid(t.native_handle(), &id) != 0 || ::clock_gettime(id, &ts) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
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
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, PANEL_TICK, [&] { return stopping || sent < queued.size(); });
            if (stopping) return;
            if (sent == queued.size()) {
                inStretch = false;   // time spent idle earns no burst later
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
                changed.wait_for(lock, PANEL_TICK, [&] { return stopping; });
                continue;
            }
            chunk.assign(queued, sent, n);
        }

        pollfd p{master, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(PANEL_WRITE_WAIT.count())) <= 0) continue;
        const ssize_t w = ::write(master, chunk.data(), chunk.size());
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
