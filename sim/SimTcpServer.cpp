/*
 * Runs loopback listeners and their connections on one polling thread. Callers add listeners, set
 * faults and request drops under the mutex, and the thread picks these up as it goes round.
 * Received bytes pass through the connection's own assembler; each good frame is recorded and
 * offered to the node of its port, and the answer is framed, with a fault if one is due, and
 * written back. The connection list has no lock because the thread alone uses it while it runs, so
 * Stop may touch it only after the thread has ended.
 */
#include "sim/SimTcpServer.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/FrameAssembler.h"
#include "sim/SimConstants.h"
#include "sim/SimReplyFrame.h"
#include "sim/SimWorker.h"

#include <arpa/inet.h>
#include <cerrno>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long the thread waits for activity before it looks at the stop flag again; Stop and
// Serve also wake it at once through the eventfd.
constexpr std::chrono::milliseconds SERVER_POLL_TIMEOUT{100};
// How long a reply may wait for room (a client that never reads) before it is given up.
constexpr std::chrono::milliseconds REPLY_WRITE_TIMEOUT{2000};
constexpr std::size_t READ_CHUNK = 512;
constexpr int LISTEN_BACKLOG = 16;
// Connections beyond this are closed as they come.
constexpr std::size_t MAX_CONNECTIONS = 64;

// The thread works on copies of this, so a copy does not own `fd`; the server's destructor closes
// it.
struct Listener {
    int fd = -1;
    std::uint16_t port = 0;
    std::shared_ptr<SimNode> node;
};

// Each connection has its own assembler, so a frame that comes in several reads is not mixed with
// another client's bytes.
struct Connection {
    int fd = -1;
    std::uint16_t port = 0;
    FrameAssembler assembler;
    FrameAssembler::Counters seen;   // the assembler's counters already added to the port's
};

} // namespace

// The maps are keyed by bound port, so a fault may be set for a port before a node is served
// there.
struct SimTcpServer::Impl {
    mutable std::mutex mutex;   // everything below up to the connections
    std::vector<Listener> listeners;
    std::map<std::uint16_t, SimFault> faults;
    std::map<std::uint16_t, SimTcpFault> tcpFaults;
    std::map<std::uint16_t, SimTcpStats> stats;
    std::map<std::uint16_t, std::vector<std::vector<std::uint8_t>>> frames;
    // A set: two requests for one port before the thread looks count as one.
    std::set<std::uint16_t> dropRequests;
    std::chrono::steady_clock::time_point lastReplyEnd{};

    std::vector<std::unique_ptr<Connection>> connections;   // the thread's own
    SimWorker worker{"SimTcpServer"};   // last: it is stopped before the rest goes

    void Run();
    void Accept(const Listener& l);
    // Reads from a connection; false when it is to be closed.
    bool Serve(Connection& c);
    // Answers one good frame; false when the connection is to be closed.
    bool HandleFrame(Connection& c, const std::uint8_t* frame, std::size_t size);
    bool WriteAll(int fd, const std::uint8_t* data, std::size_t n) const;
    bool Send(Connection& c, const std::vector<std::uint8_t>& bytes, const SimFault& fault, const SimTcpFault& tcp);
    template <class F>
    F Take(std::map<std::uint16_t, F>& from, std::uint16_t port);
    void CloseConnectionsOf(std::uint16_t port);
};

SimTcpServer::SimTcpServer() : impl_(std::make_unique<Impl>()) {}

SimTcpServer::~SimTcpServer()
{
    Stop();
    // Stop leaves the listening sockets open so that Start can be called again; they go only here.
    for (auto& l : impl_->listeners) ::close(l.fd);
}

// The socket listens before it is registered, so clients can connect as soon as this returns;
// until the thread runs they wait in the backlog.
std::uint16_t SimTcpServer::Serve(std::shared_ptr<SimNode> node, std::uint16_t port)
{
    if (!node) return 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return 0;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        ::close(fd);
        return 0;
    }
    // With port 0 the system chose the number, and getsockname has put it into `sa`.
    const std::uint16_t bound = ntohs(sa.sin_port);
    {
        std::lock_guard lock(impl_->mutex);
        impl_->listeners.push_back({fd, bound, std::move(node)});
        impl_->stats[bound];
    }
    // The thread polls a copy of the listener list; waking it brings the new socket in without
    // waiting for the poll timeout.
    impl_->worker.Wake();
    return bound;
}

void SimTcpServer::SetFault(std::uint16_t port, const SimFault& fault)
{
    std::lock_guard lock(impl_->mutex);
    // A stored 0 would not mean "no more": Take counts down positive values only, so the fault
    // would never end. It is therefore treated as switched off.
    if (fault.kind == SimFaultKind::None || fault.times == 0) impl_->faults.erase(port);
    else impl_->faults[port] = fault;
}

void SimTcpServer::SetTcpFault(std::uint16_t port, const SimTcpFault& fault)
{
    std::lock_guard lock(impl_->mutex);
    if (fault.kind == SimTcpFaultKind::None || fault.times == 0) impl_->tcpFaults.erase(port);
    else impl_->tcpFaults[port] = fault;
}

// Only queues the request, since the sockets belong to the thread, which closes them at the start
// of a round.
void SimTcpServer::DropConnections(std::uint16_t port)
{
    {
        std::lock_guard lock(impl_->mutex);
        impl_->dropRequests.insert(port);
    }
    impl_->worker.Wake();
}

void SimTcpServer::Start()
{
    Impl& d = *impl_;
    d.worker.Start([&d] { d.Run(); });
}

void SimTcpServer::Stop()
{
    Impl& d = *impl_;
    d.worker.Stop();
    // The thread's connections, now that it is gone (none when it never ran).
    for (auto& c : d.connections) ::close(c->fd);
    d.connections.clear();
}

SimTcpStats SimTcpServer::Stats(std::uint16_t port) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->stats.find(port);
    return it == impl_->stats.end() ? SimTcpStats{} : it->second;
}

std::vector<std::vector<std::uint8_t>> SimTcpServer::ReceivedFrames(std::uint16_t port) const
{
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->frames.find(port);
    return it == impl_->frames.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

std::chrono::steady_clock::time_point SimTcpServer::LastReplyEnd() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastReplyEnd;
}

// Hands out the port's fault for one use. With times = 2 it is given twice and then erased; -1 is
// not counted down. Without an entry the result is a default-built F.
template <class F>
F SimTcpServer::Impl::Take(std::map<std::uint16_t, F>& from, std::uint16_t port)
{
    std::lock_guard lock(mutex);
    auto it = from.find(port);
    if (it == from.end()) return {};
    F f = it->second;
    if (it->second.times > 0 && --it->second.times == 0) from.erase(it);
    return f;
}

bool SimTcpServer::Impl::WriteAll(int fd, const std::uint8_t* data, std::size_t n) const
{
    return worker.WriteAll(fd, SimFdKind::Socket, data, n, REPLY_WRITE_TIMEOUT);
}

bool SimTcpServer::Impl::Send(Connection& c, const std::vector<std::uint8_t>& bytes, const SimFault& fault,
                              const SimTcpFault& tcp)
{
    // Where the pieces end: the cuts of a split reply, every byte of a slow one, else the end.
    std::vector<std::size_t> ends;
    if (tcp.kind == SimTcpFaultKind::SplitReply) {
        // Keeps rising cuts inside the reply: for 9 bytes, cuts {1, 5, 5, 12} give pieces ending
        // at 1, 5 and 9. A repeat or a cut past the end would otherwise make an empty or overlong
        // write.
        for (const std::size_t cut : tcp.cuts)
            if (cut > (ends.empty() ? 0 : ends.back()) && cut < bytes.size()) ends.push_back(cut);
    } else if (fault.kind == SimFaultKind::SlowBytes) {
        // With the end added below, a 9-byte reply becomes nine writes of one byte.
        for (std::size_t i = 1; i < bytes.size(); ++i) ends.push_back(i);
    }
    ends.push_back(bytes.size());
    // When both faults are set the split wins, for the pieces as well as for the pause.
    const auto gap = tcp.kind == SimTcpFaultKind::SplitReply ? tcp.gap : fault.gap;

    std::size_t from = 0;
    // All pieces but the last; an undivided reply skips this loop and goes out in the locked write
    // below.
    for (std::size_t k = 0; k + 1 < ends.size(); ++k) {
        if (!WriteAll(c.fd, bytes.data() + from, ends[k] - from)) return false;
        {
            // Locked for the counter alone, so that callers are not held up during the pauses.
            std::lock_guard lock(mutex);
            ++stats[c.port].replyWrites;
        }
        // A false result leaves the reply half sent, and the connection is then closed.
        if (!worker.Pause(gap)) return false;
        from = ends[k];
    }
    // The last write and its time stamp under the lock: whoever has read the reply's last byte
    // finds the stats and LastReplyEnd already updated.
    std::lock_guard lock(mutex);
    if (!WriteAll(c.fd, bytes.data() + from, bytes.size() - from)) return false;
    ++stats[c.port].repliesSent;
    ++stats[c.port].replyWrites;
    lastReplyEnd = std::chrono::steady_clock::now();
    return true;
}

// The frame is counted and recorded before any fault, so ReceivedFrames also holds requests that
// got no reply. The mutex is released before Take and Send, which lock it themselves: it is not
// recursive, so calling them with it held would deadlock.
bool SimTcpServer::Impl::HandleFrame(Connection& c, const std::uint8_t* frame, std::size_t size)
{
    // A shared copy keeps the node alive while it answers outside the lock.
    std::shared_ptr<SimNode> node;
    {
        std::lock_guard lock(mutex);
        ++stats[c.port].framesReceived;
        frames[c.port].emplace_back(frame, frame + size);
        for (const auto& l : listeners)
            if (l.port == c.port) node = l.node;
    }
    // Each good frame uses up one turn of a TCP fault, answered or not; a reply fault is taken
    // only when the node has an answer.
    const SimTcpFault tcp = Take(tcpFaults, c.port);
    if (tcp.kind == SimTcpFaultKind::CloseWithoutReply) {
        std::lock_guard lock(mutex);
        ++stats[c.port].closedWithoutReply;
        return false;
    }
    // The body starts after 0x7E and LEN; `n` leaves out the checksums too.
    const std::uint8_t* body = frame + 2;
    const std::size_t n = size - FRAME_OVERHEAD;
    std::vector<std::uint8_t> reply;
    if (node && n >= FRAME_MIN_BODY && (body[0] == SIM_BROADCAST || body[0] == node->Number()))
        reply = node->Answer(body, n);
    SimFault fault = reply.empty() ? SimFault{} : Take(faults, c.port);
    if (!SimFaultApplies(fault, body, n)) fault = {};   // here a reply it passes still counts
    // A relayed reply holds the inner LEN first, so its code sits one byte later.
    const std::size_t codeAt = n >= FRAME_MIN_BODY && body[1] == CMD_RELAY ? 2 : 1;
    const auto bytes = reply.empty() ? std::vector<std::uint8_t>{} : BuildReplyFrame(reply, fault.kind, codeAt);
    // Empty when the node gave no answer or when the fault silenced it; either way the connection
    // stays open.
    if (bytes.empty()) {
        std::lock_guard lock(mutex);
        ++stats[c.port].unanswered;
        return true;
    }
    return Send(c, bytes, fault, tcp);
}

bool SimTcpServer::Impl::Serve(Connection& c)
{
    std::uint8_t buf[READ_CHUNK];
    const ssize_t got = ::recv(c.fd, buf, sizeof buf, 0);
    if (got == 0) {
        std::lock_guard lock(mutex);
        ++stats[c.port].closedByPeer;
        return false;
    }
    // These errors only mean that there is nothing to read now; any other one ends the connection.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    std::size_t used = 0;
    const auto total = static_cast<std::size_t>(got);
    // One read may hold several frames or a part of one. Feed tells how many bytes it took, so a
    // finished frame is handled before the rest goes in.
    while (used < total && !worker.Stopping()) {
        used += c.assembler.Feed(buf + used, total - used);
        {
            const auto& now = c.assembler.Stats();
            std::lock_guard lock(mutex);
            auto& st = stats[c.port];
            // The assembler counts for one connection but the port adds up several, so only the
            // growth is added: 3 seen before and 5 now adds 2.
            st.badFrames += (now.badLength + now.badChecksum) - (c.seen.badLength + c.seen.badChecksum);
            st.noiseBytes += now.noiseBytes - c.seen.noiseBytes;
            c.seen = now;
        }
        if (c.assembler.Ready() && !HandleFrame(c, c.assembler.Frame(), c.assembler.FrameSize())) return false;
    }
    return true;
}

void SimTcpServer::Impl::Accept(const Listener& l)
{
    const int fd = ::accept4(l.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Accepted first and then closed, because a connection left in the backlog would keep the
    // listener readable and make every poll return at once.
    if (connections.size() >= MAX_CONNECTIONS) {
        ::close(fd);
        return;
    }
    // Without this, Nagle's algorithm could hold back small writes and join the pieces of a split
    // or slow reply.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->port = l.port;
    connections.push_back(std::move(c));
    std::lock_guard lock(mutex);
    ++stats[l.port].accepted;
}

void SimTcpServer::Impl::CloseConnectionsOf(std::uint16_t port)
{
    std::uint64_t n = 0;
    for (auto it = connections.begin(); it != connections.end();) {
        if ((*it)->port == port) {
            ::close((*it)->fd);
            it = connections.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    // Added once at the end, so a caller who sees `dropped` rise knows that all these connections
    // are closed.
    std::lock_guard lock(mutex);
    stats[port].dropped += n;
}

void SimTcpServer::Impl::Run()
{
    while (!worker.Stopping()) {
        std::vector<Listener> ls;
        std::set<std::uint16_t> drops;
        {
            std::lock_guard lock(mutex);
            // Copied so that the lock is not held during poll. The swap empties the requests in
            // the same locked step, so none is lost or handled twice.
            ls = listeners;
            drops.swap(dropRequests);
        }
        // Done before the poll list is built, so that no closed descriptor gets into it.
        for (const auto port : drops) CloseConnectionsOf(port);

        // The order here fixes the index arithmetic below: with 2 listeners and 3 connections,
        // p[0] is the wake-up descriptor, p[1..2] are the listeners and p[3..5] the connections.
        std::vector<pollfd> p;
        p.push_back({worker.WakeFd(), POLLIN, 0});
        for (const auto& l : ls) p.push_back({l.fd, POLLIN, 0});
        for (const auto& c : connections) p.push_back({c->fd, POLLIN, 0});
        const int r = ::poll(p.data(), p.size(), static_cast<int>(SERVER_POLL_TIMEOUT.count()));
        if (worker.Stopping()) break;
        if (r <= 0) continue;
        if (p[0].revents) worker.Drain();
        for (std::size_t i = 0; i < ls.size(); ++i)
            if (p[1 + i].revents & POLLIN) Accept(ls[i]);
        // The connections polled are the first ones of the list; those accepted just now follow.
        const std::size_t polled = p.size() - 1 - ls.size();
        std::vector<std::size_t> closing;
        for (std::size_t i = 0; i < polled && !worker.Stopping(); ++i) {
            // Any event leads to Serve, not only POLLIN, so that a hang-up or an error shows in
            // the result of recv.
            if (p[1 + ls.size() + i].revents && !Serve(*connections[i])) closing.push_back(i);
        }
        // From the back, because erasing index 1 first would move index 3 to 2.
        for (auto it = closing.rbegin(); it != closing.rend(); ++it) {
            ::close(connections[*it]->fd);
            connections.erase(connections.begin() + static_cast<long>(*it));
        }
    }
}
