/*
 * Plays scripted answers to a TCP client from one background thread. The thread polls a wake
 * descriptor, the listener and the current connection, cuts the received bytes into frames with
 * FrameAssembler and runs the step at the front of the queue for each complete frame. Test threads
 * add steps and read the results meanwhile, so the queue, the recorded requests and the counters
 * share one mutex. The port is settled before the thread starts and is read without it. Shutting
 * down sets the stop flag, wakes the thread, joins it and only then closes the descriptors it was
 * using.
 */
#include "tests/tcp/ScriptedTcpServer.h"

#include "protocol/FrameAssembler.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Upper bound of one poll in Run, so the stop flag is looked at again at least this often even
// when nothing arrives.
constexpr int POLL_MS = 100;
}

struct ScriptedTcpServer::Impl {
    int listener = -1;
    int wake = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread thread;

    // Guards the four fields below, which the server thread and the test threads both touch.
    mutable std::mutex mutex;
    std::deque<ScriptStep> steps;
    std::vector<std::vector<std::uint8_t>> requests;
    int accepted = 0;
    int stepsDone = 0;

    // Waits up to d; false when stopping.
    bool Pause(std::chrono::milliseconds d) const
    {
        const auto end = std::chrono::steady_clock::now() + d;
        // The wake descriptor is never read, so once written it stays readable and ends the waits
        // that follow too. An interrupted poll just leads to a new calculation of the time left.
        // Fractions are cut: with 0.9 ms left the count is 0 and the pause is over.
        while (!stopping) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return true;
            pollfd p{wake, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
        }
        return false;
    }

    // Runs one step on `fd`; false when the connection is to be closed.
    bool RunStep(int fd, const ScriptStep& step)
    {
        if (!Pause(step.delay)) return false;
        for (std::size_t i = 0; i < step.pieces.size(); ++i) {
            // The gap lies between pieces, not before the first: three pieces make two gaps.
            if (i > 0 && !Pause(step.gap)) return false;
            const auto& piece = step.pieces[i];
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
            // would end the whole test process. A short write also gives up the connection.
            if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) return false;
        }
        std::lock_guard lock(mutex);
        // Reached only when the last piece is written; a step cut short by stopping or by a failed
        // send returned earlier and is not counted.
        ++stepsDone;
        return !step.close;
    }

    void Run()
    {
        int conn = -1;
        FrameAssembler assembler;
        while (!stopping) {
            // Without a client, conn is -1 and poll is given the first two entries only.
            pollfd p[3] = {{wake, POLLIN, 0}, {listener, POLLIN, 0}, {conn, POLLIN, 0}};
            if (::poll(p, conn >= 0 ? 3 : 2, POLL_MS) <= 0 || stopping) continue;
            if (p[1].revents & POLLIN) {
                const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    if (conn >= 0) ::close(conn);
                    conn = c;
                    // Drops a half-received frame of the old connection, so that its bytes cannot
                    // join with the first ones of the new connection.
                    assembler.Reset();
                    std::lock_guard lock(mutex);
                    ++accepted;
                }
                continue;
            }
            if (conn < 0 || !(p[2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            std::uint8_t buf[512];
            const ssize_t got = ::recv(conn, buf, sizeof buf, 0);
            bool keep = got > 0;
            std::size_t used = 0;
            // One recv may bring several frames or part of one. Feed returns how many bytes it
            // took, and the loop goes on with the rest until they are used up or a step asks for
            // the close.
            while (keep && used < static_cast<std::size_t>(got)) {
                used += assembler.Feed(buf + used, static_cast<std::size_t>(got) - used);
                if (!assembler.Ready()) continue;
                ScriptStep step;
                bool have = false;
                {
                    std::lock_guard lock(mutex);
                    requests.emplace_back(assembler.Frame(), assembler.Frame() + assembler.FrameSize());
                    if (!steps.empty()) {
                        // The step is moved out under the lock but run after its release, so its
                        // delays do not block Add or the counters.
                        step = std::move(steps.front());
                        steps.pop_front();
                        have = true;
                    }
                }
                if (have) keep = RunStep(conn, step);
            }
            if (!keep) {
                ::close(conn);
                conn = -1;
            }
        }
        if (conn >= 0) ::close(conn);
    }
};

ScriptedTcpServer::ScriptedTcpServer() : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    d.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    // The port in sa is 0, so the system picks a free one and getsockname writes it back into sa.
    if (d.listener < 0 || d.wake < 0 || ::bind(d.listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(d.listener, 8) != 0 || ::getsockname(d.listener, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        throw std::runtime_error("ScriptedTcpServer: cannot listen");
    d.port = ntohs(sa.sin_port);
    d.thread = std::thread([&d] { d.Run(); });
}

ScriptedTcpServer::~ScriptedTcpServer()
{
    Impl& d = *impl_;
    // Set before the wake, so the woken thread already finds it true.
    d.stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(d.wake, &one, sizeof one);
    d.thread.join();
    ::close(d.listener);
    ::close(d.wake);
}

std::uint16_t ScriptedTcpServer::Port() const
{
    return impl_->port;
}

void ScriptedTcpServer::Add(ScriptStep step)
{
    std::lock_guard lock(impl_->mutex);
    impl_->steps.push_back(std::move(step));
}

int ScriptedTcpServer::Accepted() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->accepted;
}

int ScriptedTcpServer::StepsDone() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->stepsDone;
}

std::vector<std::vector<std::uint8_t>> ScriptedTcpServer::Requests() const
{
    // Returns a copy made under the lock, because the thread may append while the caller is still
    // reading.
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}
