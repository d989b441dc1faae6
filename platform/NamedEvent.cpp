/*
 * Carries each set of an event as a one-byte datagram on a Unix socket, with a byte lock on the
 * object's file telling whether a waiting side is alive. Create must win that lock before it
 * touches the socket path, and Open looks for it before connecting. Set then adds to the socket's
 * queue from either side, and Wait sleeps in poll and empties it, so the queue itself is the
 * event's state.
 */
#include "platform/NamedEvent.h"

#include "platform/detail/ObjectFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

// A set is one datagram; a Wait takes at most this many queued sets (more than the socket
// queue can hold) so that a flood cannot keep it draining.
constexpr int kMaxDrainedSets = 1024;

// The length test leaves room for the ending NUL: where sun_path has 108 bytes, a path of 107
// characters fits and one of 108 is refused.
bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;   // too long to bind
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void DrainSets(int fd)
{
    char sink[16];
    for (int i = 0; i < kMaxDrainedSets; ++i)
        if (::recv(fd, sink, sizeof sink, MSG_DONTWAIT) < 0 && errno != EINTR) break;
}

} // namespace

std::unique_ptr<NamedEvent> NamedEvent::Create(std::string_view name)
{
    auto lock = detail::OpenObjectFile(name, true);
    if (!lock.Valid()) return nullptr;
    // One waiting side per name: the creator's write lock. A live creator makes this fail.
    if (!detail::SetByteLock(lock.Get(), detail::kCreatorByte, F_WRLCK)) return nullptr;
    const std::string path = detail::ObjectPath(name, ".sock").string();
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return nullptr;
    ::unlink(path.c_str());   // left behind by a waiting side that died
    detail::UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.Valid() || ::bind(sock.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return nullptr;
    ::chmod(path.c_str(), 0600);

    std::unique_ptr<NamedEvent> ev(new NamedEvent());
    ev->sockPath_ = path;
    ev->lockFd_ = std::move(lock);
    ev->sockFd_ = std::move(sock);
    ev->creator_ = true;
    return ev;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(std::string_view name)
{
    auto lock = detail::OpenObjectFile(name, false);
    if (!lock.Valid() || !detail::OthersHoldLock(lock.Get(), detail::kCreatorByte)) return nullptr;
    const std::string path = detail::ObjectPath(name, ".sock").string();
    sockaddr_un addr;
    if (!MakeAddress(path, addr)) return nullptr;
    detail::UniqueFd sock(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock.Valid() || ::connect(sock.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return nullptr;

    std::unique_ptr<NamedEvent> ev(new NamedEvent());
    ev->sockPath_ = path;
    ev->lockFd_ = std::move(lock);
    ev->sockFd_ = std::move(sock);
    return ev;
}

NamedEvent::~NamedEvent()
{
    sockFd_.Reset();
    // An opened handle leaves the path alone, since it belongs to the creator.
    if (creator_) ::unlink(sockPath_.c_str());   // still under the creator's lock: no one rebound it
    lockFd_.Reset();
}

bool NamedEvent::Set()
{
    const char one = 1;
    ssize_t r;
    do {
        // The creator's socket is bound but not connected, so it has to name its own path as the
        // destination; an opened handle was connected in Open.
        if (creator_) {
            sockaddr_un addr;
            if (!MakeAddress(sockPath_, addr)) return false;
            r = ::sendto(sockFd_.Get(), &one, 1, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&addr),
                         sizeof addr);
        } else {
            r = ::send(sockFd_.Get(), &one, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    } while (r < 0 && errno == EINTR);
    if (r == 1) return true;
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);   // queue full: it is set already
}

bool NamedEvent::Wait(std::chrono::milliseconds timeout)
{
    if (!creator_) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
        const auto now = Clock::now();
        // Rounded up so that a remainder of 0.4 ms polls for 1 ms; rounding down would give 0 and
        // spin until the deadline. Once the deadline has passed, ms is 0 and poll still looks
        // once, so a zero time-out reports a set already queued.
        long long ms = now >= deadline ? 0 : std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{sockFd_.Get(), POLLIN, 0};
        const int pr = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, INT_MAX)));
        if (pr > 0 && (p.revents & POLLIN)) {
            DrainSets(sockFd_.Get());
            return true;
        }
        // An interrupted poll, or one cut short by the INT_MAX limit, goes round again with the
        // time left.
        if (pr < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) return false;
    }
}

} // namespace platform
