#include "sim/SimLine.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/FrameAssembler.h"
#include "sim/SimConstants.h"
#include "sim/SimPty.h"
#include "sim/SimReplyFrame.h"
#include "sim/SimWorker.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace {

// How long the thread waits for request bytes before it looks at the stop flag again; Stop
// also wakes it at once through the eventfd.
constexpr std::chrono::milliseconds LINE_POLL_TIMEOUT{100};
// How long a reply may wait for room on the line (a client that never reads) before it is
// given up.
constexpr std::chrono::milliseconds REPLY_WRITE_TIMEOUT{2000};
constexpr std::size_t READ_CHUNK = 512;

} // namespace

struct SimLine::Impl {
    SimPty pty{"SimLine"};
    const int master = pty.Master();

    mutable std::mutex mutex;   // everything below up to the assembler
    std::vector<std::shared_ptr<SimNode>> nodes;
    std::map<std::uint8_t, SimFault> faults;
    SimLineStats stats;
    std::vector<std::vector<std::uint8_t>> frames;
    std::chrono::steady_clock::time_point lastReplyEnd{};

    FrameAssembler assembler;   // the thread's own
    SimWorker worker{"SimLine"};   // last: it is stopped before the rest goes

    void Run();
    void HandleFrame(const std::uint8_t* frame, std::size_t size);
    // Takes the fault for one reply of `node` to `body`, counting `times` down; a fault for
    // other requests is neither taken nor counted.
    SimFault TakeFault(std::uint8_t node, const std::uint8_t* body, std::size_t n);
    // True (and the fault counted down) when the node's fault loses this request.
    bool TakeLostRequest(std::uint8_t node, std::uint8_t ctl);
    // Writes all bytes, waiting for room within REPLY_WRITE_TIMEOUT; false when given up.
    bool WriteAll(const std::uint8_t* data, std::size_t n) const;
    bool Send(const std::vector<std::uint8_t>& bytes, const SimFault& fault);
};

SimLine::SimLine() : impl_(std::make_unique<Impl>()) {}

SimLine::~SimLine()
{
    Stop();
}

const std::filesystem::path& SimLine::SlavePath() const
{
    return impl_->pty.SlavePath();
}

void SimLine::Attach(std::shared_ptr<SimNode> node)
{
    if (!node) return;
    std::lock_guard lock(impl_->mutex);
    auto& nodes = impl_->nodes;
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(std::move(node));
}

void SimLine::SetFault(std::uint8_t node, const SimFault& fault)
{
    std::lock_guard lock(impl_->mutex);
    if (fault.kind == SimFaultKind::None || fault.times == 0) impl_->faults.erase(node);
    else impl_->faults[node] = fault;
}

SimFault SimLine::Fault(std::uint8_t node) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->faults.find(node);
    return it == impl_->faults.end() ? SimFault{} : it->second;
}

void SimLine::Start()
{
    Impl& d = *impl_;
    d.worker.Start([&d] { d.Run(); });
}

void SimLine::Stop()
{
    impl_->worker.Stop();
}

SimLineStats SimLine::Stats() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->stats;
}

std::vector<std::vector<std::uint8_t>> SimLine::ReceivedFrames() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->frames;
}

std::chrono::steady_clock::time_point SimLine::LastReplyEnd() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastReplyEnd;
}

bool SimLine::Impl::WriteAll(const std::uint8_t* data, std::size_t n) const
{
    return worker.WriteAll(master, SimFdKind::Pty, data, n, REPLY_WRITE_TIMEOUT);
}

bool SimLine::Impl::Send(const std::vector<std::uint8_t>& bytes, const SimFault& fault)
{
    std::size_t head = 0;   // bytes written before the last write
    if (fault.kind == SimFaultKind::SlowBytes) {
        for (; head + 1 < bytes.size(); ++head) {
            if (head > 0 && !worker.Pause(fault.gap)) return false;
            if (!WriteAll(&bytes[head], 1)) return false;
        }
        if (head > 0 && !worker.Pause(fault.gap)) return false;
    }
    // The last write and its time stamp under the lock: whoever has read the reply's last
    // byte finds the stats and LastReplyEnd already updated.
    std::lock_guard lock(mutex);
    if (!WriteAll(bytes.data() + head, bytes.size() - head)) return false;
    ++stats.repliesSent;
    lastReplyEnd = std::chrono::steady_clock::now();
    return true;
}

bool SimLine::Impl::TakeLostRequest(std::uint8_t node, std::uint8_t ctl)
{
    std::lock_guard lock(mutex);
    auto it = faults.find(node);
    if (it == faults.end() || it->second.kind != SimFaultKind::Lost) return false;
    if (it->second.command >= 0 && it->second.command != ctl) return false;
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return true;
}

SimFault SimLine::Impl::TakeFault(std::uint8_t node, const std::uint8_t* body, std::size_t n)
{
    std::lock_guard lock(mutex);
    auto it = faults.find(node);
    if (it == faults.end() || it->second.kind == SimFaultKind::Lost || !SimFaultApplies(it->second, body, n)) return {};
    SimFault f = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return f;
}

void SimLine::Impl::HandleFrame(const std::uint8_t* frame, std::size_t size)
{
    const std::uint8_t* body = frame + 2;
    const std::size_t n = size - FRAME_OVERHEAD;
    std::vector<std::shared_ptr<SimNode>> list;
    {
        std::lock_guard lock(mutex);
        ++stats.framesReceived;
        frames.emplace_back(frame, frame + size);
        list = nodes;
    }
    std::vector<std::uint8_t> reply;
    std::uint8_t answering = 0;
    if (n >= FRAME_MIN_BODY && TakeLostRequest(body[0], body[1])) {
        std::lock_guard lock(mutex);
        ++stats.unanswered;
        return;
    }
    SimFaultKind ownFault = SimFaultKind::None;
    if (n >= FRAME_MIN_BODY) {
        const std::uint8_t did = body[0];
        std::uint64_t dropped = 0;
        for (const auto& node : list) {
            if (did != SIM_BROADCAST && node->Number() != did) continue;
            auto r = node->Answer(body, n);
            if (reply.empty() && !r.empty()) {
                reply = std::move(r);
                answering = node->Number();
                ownFault = node->TakeFrameFault();
            } else if (!r.empty()) {
                ++dropped;
            }
            if (did != SIM_BROADCAST) break;
        }
        if (dropped) {
            std::lock_guard lock(mutex);
            stats.broadcastDropped += dropped;
        }
    }
    SimFault fault = reply.empty() ? SimFault{} : TakeFault(answering, body, n);
    if (!reply.empty() && fault.kind == SimFaultKind::None) fault.kind = ownFault;
    // A relayed reply holds the inner LEN first, so its code sits one byte later.
    const std::size_t codeAt = n >= FRAME_MIN_BODY && body[1] == CMD_RELAY ? 2 : 1;
    const auto bytes = reply.empty() ? std::vector<std::uint8_t>{} : BuildReplyFrame(reply, fault.kind, codeAt);
    if (bytes.empty()) {
        std::lock_guard lock(mutex);
        ++stats.unanswered;
        return;
    }
    Send(bytes, fault);
}

void SimLine::Impl::Run()
{
    std::uint8_t buf[READ_CHUNK];
    while (!worker.Stopping()) {
        pollfd p[2] = {{master, POLLIN, 0}, {worker.WakeFd(), POLLIN, 0}};
        const int r = ::poll(p, 2, static_cast<int>(LINE_POLL_TIMEOUT.count()));
        if (worker.Stopping()) break;
        if (r <= 0) continue;
        if (!(p[0].revents & POLLIN)) {
            // Hang-up or error without data (cannot happen while the pty keeps its slave open): do not spin.
            if (p[0].revents) worker.Pause(LINE_POLL_TIMEOUT);
            continue;
        }
        const ssize_t got = ::read(master, buf, sizeof buf);
        if (got <= 0) {
            if (got < 0 && errno != EAGAIN && errno != EINTR) worker.Pause(LINE_POLL_TIMEOUT);
            continue;
        }
        std::size_t used = 0;
        const std::size_t total = static_cast<std::size_t>(got);
        while (used < total && !worker.Stopping()) {
            used += assembler.Feed(buf + used, total - used);
            {
                const auto& c = assembler.Stats();
                std::lock_guard lock(mutex);
                stats.badFrames = c.badLength + c.badChecksum;
                stats.noiseBytes = c.noiseBytes;
            }
            if (assembler.Ready()) HandleFrame(assembler.Frame(), assembler.FrameSize());
        }
    }
}
