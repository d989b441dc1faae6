/*
 * Carries the bytes of one call while another thread watches for the loss of its carrier. A read
 * is served first from the bytes a peek has already taken, then from the device. Whatever the
 * device delivers goes through one scanner, whose first hit sets a flag and wakes the watch. The
 * port's io lock guards the scanner and the pending bytes as well as device reads; writes do not
 * take it, so they need not wait for a read to end.
 */
#include "server/dialup/AtCallLine.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view NO_CARRIER = "NO CARRIER";
// How often a blocked reader is woken while someone waits to take the port.
constexpr std::chrono::milliseconds LOCK_RETRY{10};
// A call line's transfer waits this long to take the port from a peek or a hang-up.
constexpr std::chrono::milliseconds READ_LOCK_LIMIT{3000};
constexpr std::size_t PEEK_CHUNK = 256;

} // namespace

bool CarrierLossScan::Feed(const std::uint8_t* data, std::size_t n)
{
    if (seen_) return true;
    tail_.append(reinterpret_cast<const char*>(data), n);
    if (tail_.find(NO_CARRIER) != std::string::npos) seen_ = true;
    // Keeps the last nine characters, one short of the text, so a match split over two chunks is
    // found: "NO CARR" stays and the next "IER" completes it.
    if (tail_.size() >= NO_CARRIER.size()) tail_.erase(0, tail_.size() - (NO_CARRIER.size() - 1));
    return seen_;
}

bool AtModemPort::LockIo(std::unique_lock<std::timed_mutex>& lock, std::chrono::milliseconds limit)
{
    // The limit is looked at only after a failed try, so even a zero limit gives one try of
    // LOCK_RETRY. On failure `lock` is left without ownership.
    lock = std::unique_lock<std::timed_mutex>(io, std::defer_lock);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!lock.try_lock_for(LOCK_RETRY)) {
        if (std::chrono::steady_clock::now() >= end) return false;
        device.Interrupt();
    }
    return true;
}

void AtCallLine::Kill()
{
    // Set before the interrupt, so that the reader it wakes finds the call dead and reports
    // failure.
    dead_ = true;
    port_->device.Interrupt();
    Wake();
}

void AtCallLine::Wake()
{
    // The flags are set outside this mutex. Without taking it here, a notice could fall between
    // the waiter's test and its sleep and go unheard until the time ran out.
    std::lock_guard lk(wakeMutex_);
    wake_.notify_all();
}

void AtCallLine::WaitForNotice(std::chrono::milliseconds d, const std::atomic<bool>& stop)
{
    std::unique_lock lk(wakeMutex_);
    wake_.wait_for(lk, d, [&] { return stop.load() || carrierLost_.load() || dead_.load(); });
}

void AtCallLine::Scan(const std::uint8_t* data, std::size_t n)
{
    // Feed stays true after the first hit; the exchange lets only that first one wake the watch.
    if (n == 0 || !scan_.Feed(data, n) || carrierLost_.exchange(true)) return;
    Wake();
}

bool AtCallLine::Configure(int baud)
{
    return !dead_ && port_->device.Configure(baud, platform::Parity::None);
}

void AtCallLine::SetTimeouts(const LineTimeouts& timeouts)
{
    std::lock_guard lock(timeoutsMutex_);
    timeouts_ = timeouts;
}

LineTimeouts AtCallLine::Timeouts() const
{
    std::lock_guard lock(timeoutsMutex_);
    return timeouts_;
}

bool AtCallLine::Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit)
{
    if (dead_) return false;
    const LineTimeouts t = Timeouts();
    std::chrono::milliseconds bound = limit;
    // Both values zero mean no bound beyond `limit`. Otherwise 10 bytes at 2 ms each plus 100 ms
    // give 120 ms, unless `limit` is shorter.
    if (t.writeTotalPerByte.count() != 0 || t.writeTotalConstant.count() != 0)
        bound = std::min(bound, t.writeTotalPerByte * static_cast<long>(n) + t.writeTotalConstant);
    const long written = port_->device.Write(data, n, bound);
    return !dead_ && written >= 0 && static_cast<std::size_t>(written) == n;
}

LineRead AtCallLine::Read(std::uint8_t* buf, std::size_t max)
{
    std::unique_lock<std::timed_mutex> lock(port_->io, std::defer_lock);
    if (dead_ || !lock.try_lock_for(READ_LOCK_LIMIT) || dead_) return {0, false};

    platform::ReadTimeouts rt = Timeouts().read;
    // With 4 bytes pending and `max` 10, the 4 are copied and the device is asked for 6; when the
    // pending bytes fill `max`, the device is not touched.
    const std::size_t got = std::min(max, pending_.size());
    if (got > 0) {
        std::memcpy(buf, pending_.data(), got);
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(got));
        // What was peeked is the start of the reply: only the quiet time is left to wait.
        rt.totalPerByte = std::chrono::milliseconds{0};
        rt.totalConstant = rt.interval;
    }
    LineRead r{got, true};
    if (got < max) {
        const platform::ReadResult d = port_->device.Read(buf + got, max - got, rt);
        Scan(buf + got, d.count);
        r.count += d.count;
        r.ok = d.status == platform::ReadStatus::Ok;
    }
    if (dead_) r.ok = false;
    return r;
}

void AtCallLine::Purge()
{
    std::unique_lock<std::timed_mutex> lock(port_->io, std::defer_lock);
    if (dead_ || !lock.try_lock_for(READ_LOCK_LIMIT)) return;
    pending_.clear();
    // What is dropped is scanned first: a "NO CARRIER" right after a reply must not be lost.
    std::uint8_t chunk[PEEK_CHUNK];
    // At most 16 chunks, so a line that keeps sending cannot hold the purge here. A short chunk
    // means the queue has run dry.
    for (std::size_t i = 0; i < AT_PENDING_MAX / PEEK_CHUNK; ++i) {
        const platform::ReadResult r = port_->device.Read(chunk, sizeof chunk, platform::ReadTimeouts{});
        Scan(chunk, r.count);
        if (r.count < sizeof chunk) break;
    }
    port_->device.Purge();
}

void AtCallLine::Peek()
{
    std::unique_lock<std::timed_mutex> lock(port_->io, std::try_to_lock);
    if (!lock.owns_lock() || dead_) return;
    std::uint8_t chunk[PEEK_CHUNK];
    // Both totals zero: what is queued now, without waiting.
    const platform::ReadResult r = port_->device.Read(chunk, sizeof chunk, platform::ReadTimeouts{});
    if (r.count == 0) return;
    pending_.insert(pending_.end(), chunk, chunk + r.count);
    // Over the limit the oldest bytes go. The scan works on `chunk`, so it misses nothing by this.
    if (pending_.size() > AT_PENDING_MAX)
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(pending_.size() - AT_PENDING_MAX));
    Scan(chunk, r.count);
}
