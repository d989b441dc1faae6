#pragma once
// A serial port named "COMn": the stand-in for the Win32 serial device.
//
// "COMn" resolves to the symlink DevicesDir()/COMn when it exists (tests point it at a pty
// slave), else to /dev/ttyS<n-1>. The open is exclusive (TIOCEXCL and flock): a port held
// by another program using this class is not available. Every read and write is bounded by
// the caller's time-outs, measured with a steady clock in poll() loops.
//
// Threads: one thread may block in Read while another calls Purge, Interrupt, Write or the
// line controls; Open and Configure must not race with anything else. Close ends a Read
// blocked on another thread (it returns Aborted or Failed) before it releases the port.

#include "platform/detail/ParityMarks.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Win32-style read time-outs: a read ends when `max` bytes are in, when no byte has come
// for `interval` after the first byte (zero: no interval rule), or when
// totalPerByte * max + totalConstant have passed since it began. With both total fields zero
// the read takes what is queued now and does not wait at all: no read waits without a bound.
struct ReadTimeouts {
    std::chrono::milliseconds interval{0};
    std::chrono::milliseconds totalPerByte{0};
    std::chrono::milliseconds totalConstant{0};
};

enum class ReadStatus {
    Ok,         // ended by count, interval or total time-out; count may be 0
    Aborted,    // Purge or Interrupt ended it; the bytes read by it are discarded (count 0)
    LineError,  // a framing, parity or overrun error was seen; count holds the bytes before it
    Failed,     // the port is closed or the device failed
};

struct ReadResult {
    std::size_t count = 0;
    ReadStatus status = ReadStatus::Failed;
};

enum class Parity { None = 0, Even = 1, Odd = 2 };

class SerialDevice {
public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // The device path "COMn" stands for; empty when the name is not COM followed by 1..255.
    static std::filesystem::path ResolvePath(std::string_view comName);
    // True when the port exists and can be opened exclusively now (closed again at once).
    static bool IsAvailable(std::string_view comName);

    // Opens the port exclusively, raw, 9600 baud 8N1, no flow control. False on failure
    // (missing, not a tty, or held by another holder); the object then stays closed.
    bool Open(std::string_view comName);
    // Why the last Open failed: the system's error number (EWOULDBLOCK: held by another
    // holder, ENOTTY: not a serial device, ENOENT: no such port); 0 after an Open that worked.
    int OpenError() const { return openError_; }
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Speed (2400..115200; others are refused) and parity; 8 data bits, 1 stop bit. With
    // parity on, a byte received with a parity or framing error (or a break) ends the Read
    // with LineError; without parity the tty layer does not report such errors.
    bool Configure(int baud, Parity parity);
    // As Configure, but a parity value other than 0, 1, 2 keeps the current parity.
    bool Configure(int baud, int parity);

    // Modem lines; errors are ignored (ptys have none).
    void SetDtr(bool on);
    void SetRts(bool on);

    // Discards what is queued both ways and aborts a Read in progress on another thread.
    void Purge();
    // The same for the input only: what was written goes on out.
    void PurgeInput();
    // Wakes a Read in progress (it returns Aborted) without discarding queued input.
    void Interrupt();

    // Writes all bytes within the time-out. Returns the bytes written: n on success, fewer
    // when the time-out or an error came first, -1 when the port is not open.
    long Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds timeout);
    // Reads up to max bytes under the given time-outs (see ReadTimeouts). Failed when the
    // port is not open, another Read is in progress, or the device failed (hang-up).
    ReadResult Read(std::uint8_t* buf, std::size_t max, const ReadTimeouts& timeouts);

    // Counters for tests and diagnostics.
    std::uint64_t LineErrors() const { return lineErrors_; }

private:
    bool ApplyLine(int baud, int parity);
    ReadResult ReadLoop(int fd, int wakeFd, std::uint64_t generation, bool marks, std::uint8_t* buf,
                        std::size_t max, const ReadTimeouts& timeouts);
    // Ends the Read in progress, if any, with Aborted; a later Read is not affected.
    void AbortRead(bool resetDecoder);
    bool IsAborted(std::uint64_t generation);

    int fd_ = -1;       // the tty, flock'ed LOCK_EX for as long as it is open
    int wakeFd_ = -1;   // eventfd: Purge, Interrupt and Close wake a blocked Read
    int openError_ = 0;
    std::atomic<std::uint64_t> lineErrors_{0};

    // Guards the fields below. Each Read has a generation; an abort names the generation it
    // is meant for, so a wake-up that arrives late never ends the next Read.
    std::mutex mutex_;
    std::condition_variable readEnded_;
    std::uint64_t readGeneration_ = 0;    // of the current or last Read
    std::uint64_t abortedGeneration_ = 0; // the Read that is to end with Aborted
    bool readActive_ = false;
    bool closing_ = false;
    bool marks_ = false;                  // parity checking on: the input carries marks
    bool resetDecoder_ = false;           // a purge or new setting: forget a partial mark
    detail::ParityMarkDecoder decoder_;   // used by the reading thread only
};

} // namespace platform
