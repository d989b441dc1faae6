/*
 * Runs TCP client connections on non-blocking sockets, kept in one table from handle number to
 * descriptor, time-out and a closed-by-peer mark. InetInitialize must come first, since the calls
 * that use a socket fail until the readiness flag is set. Reads and writes copy the table entry
 * under the lock and then wait in poll() without it, so one slow connection does not hold up the
 * others. Failures pass through Fail, which stores a code for the calling thread.
 */
#include "platform/SocketKit.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Kit codes are this base plus the Windows sockets number of the condition.
constexpr std::uint32_t KIT_CODE_BASE = 0x80040000;
// Codes for conditions without a Windows sockets number: this base plus errno.
constexpr std::uint32_t KIT_ERRNO_BASE = 0x8004F000;
// InetFlush discards at most this much in one call, so a peer that never stops sending
// cannot hold the caller.
constexpr std::size_t FLUSH_LIMIT_BYTES = 1 << 20;

// Pairs an errno value with its Windows sockets number. The table is searched by errno to make a
// code and by number to find a text.
struct ErrnoCode {
    int err;
    std::uint16_t wsa;
};
// EMFILE and ENFILE share 10024. A search by number stops at the first match, so that code gets
// the text of EMFILE.
constexpr ErrnoCode ERRNO_CODES[] = {
    {EINTR, 10004},        {EBADF, 10009},        {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},       {ENFILE, 10024},       {EAGAIN, 10035},
    {EINPROGRESS, 10036},  {EALREADY, 10037},     {ENOTSOCK, 10038},     {EMSGSIZE, 10040},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043}, {EOPNOTSUPP, 10045},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},    {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},      {ENOTCONN, 10057},     {EPIPE, 10058},
    {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
};
// Ties the header's hexadecimal constants to the numbers used here: 10035 is 0x2733, so the sum is
// 0x80042733.
static_assert(KIT_CODE_BASE + 10035 == INET_ERROR_WOULD_BLOCK && KIT_CODE_BASE + 10036 == INET_ERROR_IN_PROGRESS);
static_assert(KIT_CODE_BASE + 10060 == INET_ERROR_TIMED_OUT && KIT_CODE_BASE + 10038 == INET_ERROR_INVALID_HANDLE);
static_assert(KIT_CODE_BASE + 10022 == INET_ERROR_INVALID_ARGUMENT && KIT_CODE_BASE + 10093 == INET_ERROR_NOT_INITIALIZED);

struct Socket {
    int fd = -1;
    // Zero means no waiting: a call that cannot proceed fails with "would block".
    int timeoutMs = 0;
    // Set once a receive has returned 0 and not cleared again; InetIsConnected then answers
    // without asking the system.
    bool peerClosed = false;
};

std::mutex g_mutex;   // the table and the readiness
bool g_ready = false;
std::unordered_map<int, Socket> g_sockets;
int g_nextHandle = 1;

thread_local std::uint32_t t_lastError = 0;

std::uint32_t CodeOfErrno(int err)
{
    if (err == EWOULDBLOCK) err = EAGAIN;
    for (const auto& e : ERRNO_CODES)
        if (e.err == err) return KIT_CODE_BASE + e.wsa;
    // An errno without a table entry keeps its own value: EIO, 5, becomes 0x8004F005. The mask
    // keeps the sum within the range that InetGetErrorString turns back.
    return KIT_ERRNO_BASE + static_cast<std::uint32_t>(err & 0xFFF);
}

int Fail(std::uint32_t code)
{
    // The fixed -1 lets callers store the code and return in one statement.
    t_lastError = code;
    return -1;
}

int FailErrno(int err) { return Fail(CodeOfErrno(err)); }

int ToMs(int seconds)
{
    // Negative values become 0. The upper limit gives 3600 * 1000 = 3,600,000 ms, which fits an
    // int.
    const auto s = std::clamp<long long>(seconds, 0, INET_MAX_TIMEOUT.count());
    return static_cast<int>(s * 1000);
}

// Waits up to timeoutMs for `events`, across EINTR. >0 ready, 0 timed out, -1 failed (errno).
int PollFor(int fd, short events, int timeoutMs)
{
    using clock = std::chrono::steady_clock;
    // A fixed end keeps repeated signals from starting the full wait again.
    const auto end = clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now()).count();
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (r >= 0) return r;
        if (errno != EINTR) return -1;
    }
}

// The socket of a handle, copied under the table's lock; false (with the error set) when the
// kit is not ready or the handle is not open.
bool Lookup(int handle, Socket& out)
{
    std::lock_guard lock(g_mutex);
    if (!g_ready) {
        Fail(INET_ERROR_NOT_INITIALIZED);
        return false;
    }
    auto it = g_sockets.find(handle);
    if (it == g_sockets.end()) {
        Fail(INET_ERROR_INVALID_HANDLE);
        return false;
    }
    // The caller works on a copy: a new time-out applies from the next call, and a change to the
    // entry needs the lock and another look-up.
    out = it->second;
    return true;
}

void MarkPeerClosed(int handle)
{
    std::lock_guard lock(g_mutex);
    auto it = g_sockets.find(handle);
    if (it != g_sockets.end()) it->second.peerClosed = true;
}

int Register(int fd, int timeoutMs)
{
    std::lock_guard lock(g_mutex);
    while (g_sockets.count(g_nextHandle)) g_nextHandle = g_nextHandle == INT_MAX ? 1 : g_nextHandle + 1;
    // After INT_MAX the numbering starts again at 1, and the loop above has passed over handles
    // still open.
    const int handle = g_nextHandle;
    g_nextHandle = g_nextHandle == INT_MAX ? 1 : g_nextHandle + 1;
    g_sockets[handle] = Socket{fd, timeoutMs, false};
    return handle;
}

bool Ready()
{
    std::lock_guard lock(g_mutex);
    return g_ready;
}

} // namespace

int InetInitialize()
{
    std::lock_guard lock(g_mutex);
    g_ready = true;
    t_lastError = 0;
    return 1;
}

void InetUninitialize()
{
    std::lock_guard lock(g_mutex);
    // The handle counter is not reset, so handles from before do not come straight back after a
    // new InetInitialize.
    for (auto& [handle, s] : g_sockets) ::close(s.fd);
    g_sockets.clear();
    g_ready = false;
}

int InetConnectEx(const char* host, int port, int timeoutSeconds)
{
    if (!Ready()) return Fail(INET_ERROR_NOT_INITIALIZED);
    in_addr addr{};
    // inet_pton takes only the dotted numeric form, so a host name ends here as an invalid
    // argument.
    if (host == nullptr || port < 1 || port > 65535 || ::inet_pton(AF_INET, host, &addr) != 1)
        return Fail(INET_ERROR_INVALID_ARGUMENT);
    const int timeoutMs = ToMs(std::max(timeoutSeconds, 1));

    // Non-blocking mode makes connect return at once and leaves the waiting to poll(), where it
    // can be bounded.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return FailErrno(errno);
    // Requests and replies are single small frames: send each at once.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr = addr;
    int err = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        err = errno;
        // After EINTR the connection attempt goes on in the background, so it is waited for like
        // EINPROGRESS and connect is not called again.
        if (err == EINPROGRESS || err == EINTR) {
            const int r = PollFor(fd, POLLOUT, timeoutMs);
            // Becoming writable means only that the attempt has ended. SO_ERROR tells how, and
            // puts 0 into err when the connection stands.
            socklen_t len = sizeof err;
            if (r == 0) err = ETIMEDOUT;
            else if (r < 0) err = errno;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
    }
    if (err != 0) {
        ::close(fd);
        // Uses the saved value, since close may have changed errno.
        return FailErrno(err);
    }
    t_lastError = 0;
    return Register(fd, timeoutMs);
}

int InetSetTimeout(int socket, int seconds)
{
    std::lock_guard lock(g_mutex);
    // Before initialization the search counts as not found, so both failures share one branch.
    auto it = g_ready ? g_sockets.find(socket) : g_sockets.end();
    if (it == g_sockets.end()) {
        Fail(g_ready ? INET_ERROR_INVALID_HANDLE : INET_ERROR_NOT_INITIALIZED);
        return 0;
    }
    it->second.timeoutMs = ToMs(seconds);
    t_lastError = 0;
    return 1;
}

int InetWrite(int socket, const void* bytes, int count)
{
    Socket s;
    if (!Lookup(socket, s)) return -1;
    if (count < 0 || (count > 0 && bytes == nullptr)) return Fail(INET_ERROR_INVALID_ARGUMENT);
    using clock = std::chrono::steady_clock;
    // One deadline covers the whole write, however many pieces send makes of it.
    const auto end = clock::now() + std::chrono::milliseconds(s.timeoutMs);
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    std::size_t done = 0;
    const auto total = static_cast<std::size_t>(count);
    while (done < total) {
        const ssize_t w = ::send(s.fd, p + done, total - done, MSG_NOSIGNAL);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return FailErrno(errno);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - clock::now()).count();
        // Reached only when the socket has no room, so a zero time-out still lets a write that
        // fits succeed.
        if (s.timeoutMs == 0) return Fail(INET_ERROR_WOULD_BLOCK);
        if (left <= 0) return Fail(INET_ERROR_TIMED_OUT);
        const int r = PollFor(s.fd, POLLOUT, static_cast<int>(left));
        if (r < 0) return FailErrno(errno);
        if (r == 0) return Fail(INET_ERROR_TIMED_OUT);
    }
    t_lastError = 0;
    return count;
}

int InetRead(int socket, void* buffer, int size)
{
    Socket s;
    if (!Lookup(socket, s)) return -1;
    // A size of 0 is refused because its result of 0 would read as a close by the peer.
    if (size <= 0 || buffer == nullptr) return Fail(INET_ERROR_INVALID_ARGUMENT);
    if (s.timeoutMs > 0) {
        // A close by the peer also ends this wait, and recv then returns 0.
        const int r = PollFor(s.fd, POLLIN, s.timeoutMs);
        if (r < 0) return FailErrno(errno);
        if (r == 0) return Fail(INET_ERROR_TIMED_OUT);
    }
    for (;;) {
        const ssize_t got = ::recv(s.fd, buffer, static_cast<std::size_t>(size), 0);
        if (got > 0) {
            t_lastError = 0;
            return static_cast<int>(got);
        }
        if (got == 0) {
            MarkPeerClosed(socket);
            t_lastError = 0;
            return 0;
        }
        if (errno != EINTR) return FailErrno(errno);
    }
}

std::uint32_t InetGetLastError()
{
    return t_lastError;
}

int InetIsConnected(int socket)
{
    Socket s;
    if (!Lookup(socket, s)) return 0;
    t_lastError = 0;
    if (s.peerClosed) return 0;
    // POLLRDHUP shows that the peer has stopped sending even while its last bytes are still
    // unread.
    pollfd p{s.fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) < 0) return 1;   // interrupted: nothing is known against it
    return (p.revents & (POLLERR | POLLHUP | POLLRDHUP | POLLNVAL)) ? 0 : 1;
}

int InetDisconnect(int socket)
{
    int fd = -1;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_ready ? g_sockets.find(socket) : g_sockets.end();
        if (it == g_sockets.end()) {
            Fail(g_ready ? INET_ERROR_INVALID_HANDLE : INET_ERROR_NOT_INITIALIZED);
            return 1;
        }
        // The entry leaves the table before the descriptor is closed, so no later look-up can
        // return a descriptor number the system may already have given out again.
        fd = it->second.fd;
        g_sockets.erase(it);
    }
    // Linux releases the descriptor even when close reports an error: it is never retried.
    if (::close(fd) != 0) {
        FailErrno(errno);
        return 1;
    }
    t_lastError = 0;
    return 0;
}

void InetFlush(int socket)
{
    Socket s;
    if (!Lookup(socket, s)) return;
    std::uint8_t buf[4096];
    std::size_t dropped = 0;
    while (dropped < FLUSH_LIMIT_BYTES) {
        const ssize_t got = ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got > 0) {
            dropped += static_cast<std::size_t>(got);
            continue;
        }
        // Zero bytes means the peer has closed; the mark keeps that for later InetIsConnected
        // calls.
        if (got == 0) MarkPeerClosed(socket);
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    t_lastError = 0;
}

int InetGetErrorString(std::uint32_t code, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) return 0;
    std::string text;
    // Number 10093 has no errno in the table, so its text is given here.
    if (code == INET_ERROR_NOT_INITIALIZED) {
        text = "The sockets kit is not initialized";
    } else {
        int err = 0;
        for (const auto& e : ERRNO_CODES)
            if (KIT_CODE_BASE + e.wsa == code) {
                err = e.err;
                break;
            }
        if (err == 0 && code > KIT_ERRNO_BASE && code <= KIT_ERRNO_BASE + 0xFFF)
            err = static_cast<int>(code - KIT_ERRNO_BASE);
        if (err == 0) return 0;
        char b[128];
        // This form of strerror_r returns the text, which need not be in b, so the returned
        // pointer is the one to use.
        text = ::strerror_r(err, b, sizeof b);
    }
    // One byte is kept for the NUL: a size of 10 copies at most 9 bytes, and a size of 1 gives an
    // empty string.
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 1;
}
