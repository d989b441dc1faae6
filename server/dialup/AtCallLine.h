#pragma once
// The data call of the AT-command modem line as the engine's modem road sees it: a
// SerialLine over the modem's port for one call.
//
// The port (AtModemPort) is shared by the modem line and its calls and closes only when its
// last holder lets go, so a hang-up on the user-interface thread never closes the descriptor
// under an exchange of the link thread; it kills the call instead, after which every transfer
// of that call's line fails at once. Each call has its own line, so a later call never
// revives the line an exchange may still hold.
//
// With the modem in verbose result mode a lost carrier shows in the data as "NO CARRIER";
// the call line watches what it reads for it, across reads, and wakes the line's watch.
//
// Threads: the link thread reads and writes; the modem line's thread peeks between the link
// thread's reads and waits for notices; the user-interface thread kills the call.

#include "platform/SerialDevice.h"
#include "server/road/SerialLine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

inline constexpr std::size_t AT_PENDING_MAX = 4096;   // bytes a peek may hold for the next read

// Finds "NO CARRIER" in a stream of chunks.
class CarrierLossScan {
public:
    // True once the text has been seen (in this chunk or before).
    bool Feed(const std::uint8_t* data, std::size_t n);

private:
    std::string tail_;
    bool seen_ = false;
};

// The open port of the modem line.
struct AtModemPort {
    platform::SerialDevice device;
    // One reader of the device at a time: a call's reads and peeks, the line's commands.
    std::timed_mutex io;

    ~AtModemPort() { device.Close(); }
    // Takes `io`, waking a read in progress until its reader lets go, at most `limit`.
    bool LockIo(std::unique_lock<std::timed_mutex>& lock, std::chrono::milliseconds limit);
};

class AtCallLine final : public SerialLine {
public:
    explicit AtCallLine(std::shared_ptr<AtModemPort> port) : port_(std::move(port)) {}
    ~AtCallLine() override = default;   // the port closes with its last holder

    bool Configure(int baud) override;
    void SetTimeouts(const LineTimeouts& timeouts) override;
    bool Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit) override;
    LineRead Read(std::uint8_t* buf, std::size_t max) override;
    // Drops what is queued; it is scanned for a lost carrier first.
    void Purge() override;
    void ClearError() override {}
    void SetDtr(bool on) override { port_->device.SetDtr(on); }
    void SetRts(bool on) override { port_->device.SetRts(on); }

    // Ends the call: transfers fail from now on, a read in progress is woken.
    void Kill();
    bool Dead() const { return dead_.load(); }
    // "NO CARRIER" has been seen in the call's data.
    bool CarrierLost() const { return carrierLost_.load(); }
    // The watch's look at what has come while nobody reads: takes what is queued now into the
    // pending bytes (handed to the next read) and scans it. Nothing while a read runs; no wait.
    void Peek();
    // Waits up to `d` until the carrier is lost or `stop` is set and Wake is called.
    void WaitForNotice(std::chrono::milliseconds d, const std::atomic<bool>& stop);
    void Wake();

private:
    LineTimeouts Timeouts() const;
    void Scan(const std::uint8_t* data, std::size_t n);   // with io held

    std::shared_ptr<AtModemPort> port_;
    std::atomic<bool> dead_{false};
    std::atomic<bool> carrierLost_{false};
    CarrierLossScan scan_;                // under port io
    std::vector<std::uint8_t> pending_;   // under port io

    mutable std::mutex timeoutsMutex_;
    LineTimeouts timeouts_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};
