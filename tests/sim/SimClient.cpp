/*
 * Drives one non-blocking pty descriptor for a test, with waits bounded by steady_clock deadlines.
 * Exchange sends through WriteHex and Write, then collects the reply through ReadFrame, Read and
 * ReadTimed, where the bytes are taken off the line. A failed or late write throws, while a late
 * read just returns fewer bytes, so a caller has to check the size.
 */
#include "tests/sim/SimClient.h"

#include "tests/support/Hex.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace simtest {

SimClient::SimClient(const std::filesystem::path& slave)
{
    // O_NONBLOCK makes read and write return at once, so the deadlines in the loops below decide
    // how long a call lasts.
    fd_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("cannot open " + slave.string());
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) throw std::runtime_error("not a tty");
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
}

SimClient::~SimClient()
{
    Close();
}

void SimClient::Close()
{
    if (fd_ >= 0) ::close(fd_);
    // The -1 lets the destructor follow an explicit Close without closing the descriptor twice.
    fd_ = -1;
}

void SimClient::Write(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + REPLY_WAIT;
    while (done < bytes.size() && std::chrono::steady_clock::now() < end) {
        const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w > 0) done += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("write failed");
        else {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
    if (done < bytes.size()) throw std::runtime_error("write timed out");
}

void SimClient::WriteHex(const std::string& hex)
{
    Write(testsupport::FromHex(hex));
}

std::vector<TimedByte> SimClient::ReadTimed(std::size_t count, std::chrono::milliseconds limit)
{
    std::vector<TimedByte> out;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (out.size() < count) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        pollfd p{fd_, POLLIN, 0};
        // Rounded up, because a remainder of 0.4 ms cut to 0 would make poll return at once and
        // the loop spin.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        if (::poll(&p, 1, static_cast<int>(ms)) <= 0) continue;
        std::uint8_t buf[512];
        // The cap leaves bytes beyond count in the tty for the next call.
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - out.size()));
        // Bytes taken by one read share this time stamp.
        const auto at = std::chrono::steady_clock::now();
        for (ssize_t i = 0; i < n; ++i) out.push_back({buf[i], at});
    }
    return out;
}

std::vector<std::uint8_t> SimClient::Read(std::size_t count, std::chrono::milliseconds limit)
{
    std::vector<std::uint8_t> out;
    for (const auto& b : ReadTimed(count, limit)) out.push_back(b.value);
    return out;
}

std::vector<std::uint8_t> SimClient::ReadFrame(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    };
    auto f = Read(2, limit);
    if (f.size() < 2) return f;
    // f[1] is LEN: after 7E 04 four more bytes are read, within what is left of the limit.
    auto rest = Read(f[1], left());
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

std::string SimClient::Exchange(const std::string& requestHex, std::chrono::milliseconds limit)
{
    WriteHex(requestHex);
    return testsupport::ToHex(ReadFrame(limit));
}

} // namespace simtest
