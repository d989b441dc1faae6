// The data path of SerialDevice: bounded reads and writes and the wake-ups that end a Read.
#include "platform/SerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes taken from the tty per read() call.
constexpr std::size_t kReadChunk = 512;

// poll() time-out for the time left until `until`, rounded up so that the loop does not spin.
int PollMs(Clock::time_point now, Clock::time_point until)
{
    // A deadline already reached gives 0, with which poll() only looks and returns.
    if (until <= now) return 0;
    // 0.3 ms left becomes 1 ms; cut to 0, the loop would poll without sleeping until the deadline.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

// totalPerByte * max + totalConstant, saturating instead of overflowing.
Clock::duration TotalTimeout(const ReadTimeouts& t, std::size_t max)
{
    using std::chrono::milliseconds;
    constexpr long long kLimit = 1000LL * 3600 * 24 * 365;   // a year: far beyond any caller
    long long perByte = std::max<long long>(t.totalPerByte.count(), 0);
    long long total = std::max<long long>(t.totalConstant.count(), 0);
    // 10 ms per byte for 100 bytes plus a constant of 50 ms gives 1050 ms. Comparing max with
    // kLimit / perByte finds a product that is too large before it is computed.
    if (perByte > 0) total += (max > static_cast<std::size_t>(kLimit / perByte)) ? kLimit : perByte * static_cast<long long>(max);
    return milliseconds(std::min(total, kLimit));
}

void DrainEventFd(int fd)
{
    std::uint64_t v;
    // Reading an eventfd takes its count and sets it to zero. The loop ends only when read()
    // fails, so the descriptor must be non-blocking.
    while (::read(fd, &v, sizeof v) > 0) {
    }
}

} // namespace

ReadResult SerialDevice::Read(std::uint8_t* buf, std::size_t max, const ReadTimeouts& timeouts)
{
    int fd, wake;
    std::uint64_t generation;
    bool marks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0 || closing_ || readActive_) return {0, ReadStatus::Failed};
        // Returns before a generation is taken. In ReadLoop a read() of zero bytes would look the
        // same as an empty queue.
        if (max == 0) return {0, ReadStatus::Ok};
        // Generations start at 1, so the initial abortedGeneration_ of 0 matches no Read.
        generation = ++readGeneration_;
        readActive_ = true;
        // AbortRead writes its wake-up under this same lock, so the drain can remove only old
        // ones, not one meant for this Read.
        DrainEventFd(wakeFd_);   // nothing before this Read may end it
        if (resetDecoder_) {
            decoder_.Reset();
            resetDecoder_ = false;
        }
        // The copies let ReadLoop wait without the lock, which AbortRead needs to reach it.
        fd = fd_;
        wake = wakeFd_;
        marks = marks_;
    }
    ReadResult result = ReadLoop(fd, wake, generation, marks, buf, max, timeouts);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing the flag and draining under one lock leaves no gap in which an abort could
        // still signal a Read that has ended.
        readActive_ = false;
        DrainEventFd(wakeFd_);
    }
    readEnded_.notify_all();
    return result;
}

ReadResult SerialDevice::ReadLoop(int fd, int wakeFd, std::uint64_t generation, bool marks, std::uint8_t* buf,
                                  std::size_t max, const ReadTimeouts& timeouts)
{
    // Set once, so arriving bytes do not extend the total; they move only the interval limit.
    const auto deadline = Clock::now() + TotalTimeout(timeouts, max);
    std::optional<Clock::time_point> lastByte;
    std::size_t count = 0;
    std::uint8_t raw[kReadChunk];
    for (;;) {
        // Take what is queued. With marks each data byte costs at least one raw byte, so
        // reading no more than the room left never overflows buf.
        for (;;) {
            // The room left is at least 1 here, because a full buffer returns below.
            const ssize_t r = ::read(fd, raw, std::min(max - count, sizeof raw));
            if (r > 0) {
                lastByte = Clock::now();
                if (marks) {
                    auto d = decoder_.Decode(raw, static_cast<std::size_t>(r), buf + count);
                    count += d.produced;
                    if (d.lineError) {
                        ++lineErrors_;
                        return {count, ReadStatus::LineError};
                    }
                } else {
                    std::memcpy(buf + count, raw, static_cast<std::size_t>(r));
                    count += static_cast<std::size_t>(r);
                }
                if (count >= max) return {count, ReadStatus::Ok};
                // The clock is consulted only when the queue is empty, so even a zero total
                // time-out takes what is already there.
                continue;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 && errno != EAGAIN) return {count, ReadStatus::Failed};
            break;   // nothing queued now (0 with VMIN 0, or EAGAIN)
        }

        const auto now = Clock::now();
        if (now >= deadline) return {count, ReadStatus::Ok};
        auto until = deadline;
        // Before the first byte only the total deadline counts. With an interval of 20 ms, a last
        // byte at 100 ms and a deadline at 500 ms, the wait ends at 120 ms.
        if (timeouts.interval.count() > 0 && lastByte) {
            const auto gapEnd = *lastByte + timeouts.interval;
            if (now >= gapEnd) return {count, ReadStatus::Ok};
            until = std::min(until, gapEnd);
        }
        pollfd pfd[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(pfd, 2, PollMs(now, until)) < 0) {
            if (errno == EINTR) continue;
            return {count, ReadStatus::Failed};
        }
        if (pfd[1].revents & POLLIN) {
            if (IsAborted(generation)) return {0, ReadStatus::Aborted};
            // AbortRead may signal between the check above and this drain, which would then
            // swallow the wake-up. It records the generation before it writes, so the second check
            // still finds the abort.
            DrainEventFd(wakeFd);   // not meant for this Read
            if (IsAborted(generation)) return {0, ReadStatus::Aborted};   // one for it came meanwhile
        }
        if (pfd[0].revents & (POLLERR | POLLNVAL)) return {count, ReadStatus::Failed};
        // A hang-up with input still queued goes round again, so those bytes are read first.
        if ((pfd[0].revents & POLLHUP) && !(pfd[0].revents & POLLIN)) return {count, ReadStatus::Failed};
    }
}

long SerialDevice::Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds timeout)
{
    const int fd = fd_;
    if (fd < 0) return -1;
    const auto deadline = Clock::now() + timeout;
    std::size_t done = 0;
    while (done < n) {
        // Writing comes before the clock is checked, so a zero time-out still sends what the
        // device accepts at once.
        const ssize_t w = ::write(fd, data + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) break;
        const auto now = Clock::now();
        if (now >= deadline) break;
        pollfd p{fd, POLLOUT, 0};
        const int pr = ::poll(&p, 1, PollMs(now, deadline));
        if (pr < 0 && errno != EINTR) break;
        if (pr > 0 && (p.revents & (POLLERR | POLLNVAL | POLLHUP))) break;
    }
    return static_cast<long>(done);
}

void SerialDevice::Purge()
{
    const int fd = fd_;
    if (fd < 0) return;
    ::tcflush(fd, TCIOFLUSH);
    // The flush comes first: if the Read were ended before it, a following Read could pick up the
    // old bytes.
    AbortRead(true);
}

void SerialDevice::PurgeInput()
{
    const int fd = fd_;
    if (fd < 0) return;
    ::tcflush(fd, TCIFLUSH);
    AbortRead(true);
}

void SerialDevice::Interrupt()
{
    if (fd_ < 0) return;
    // Queued input stays, and it may complete a mark the decoder has half seen, so the decoder
    // keeps its state.
    AbortRead(false);
}

void SerialDevice::AbortRead(bool resetDecoder)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Set even when no Read is active, so that the next one starts with a fresh decoder.
    if (resetDecoder) resetDecoder_ = true;
    if (!readActive_ || wakeFd_ < 0) return;   // no Read to end: the next one must not see this
    // Recorded before the wake-up is written, so the woken Read finds its own generation here.
    abortedGeneration_ = readGeneration_;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto w = ::write(wakeFd_, &one, sizeof one);
}

bool SerialDevice::IsAborted(std::uint64_t generation)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return abortedGeneration_ == generation;
}

} // namespace platform
