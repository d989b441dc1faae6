#pragma once
// What the serial and modem road needs of a line: the open serial port, or the comm handle of
// the modem's data call. Every call returns within its time-outs; none waits without a bound.
// Used by the link thread; the link opening (user-interface thread, link thread paused)
// configures it.

#include "platform/SerialDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

// The line's own time-outs (the Win32 comm time-outs). A write ends after
// writeTotalPerByte * n + writeTotalConstant (both zero: no limit of the line's own).
struct LineTimeouts {
    platform::ReadTimeouts read;
    std::chrono::milliseconds writeTotalPerByte{0};
    std::chrono::milliseconds writeTotalConstant{0};
};

// The outcome of one read: ok is false when the read failed (line error, abort, device gone);
// count bytes are in the buffer either way.
struct LineRead {
    std::size_t count = 0;
    bool ok = false;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;   // closes the line

    // 8 data bits, no parity, 1 stop bit, no flow control at `baud`. True when applied.
    virtual bool Configure(int baud) = 0;
    virtual void SetTimeouts(const LineTimeouts& timeouts) = 0;

    // Writes all n bytes, within `limit` and the line's own write time-out, whichever ends
    // first. True only when every byte was written; a write the platform completes at once
    // counts as written. After false some bytes may have gone out.
    virtual bool Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit) = 0;
    // Reads up to max bytes under the line's read time-outs.
    virtual LineRead Read(std::uint8_t* buf, std::size_t max) = 0;

    // Discards what is queued in both directions.
    virtual void Purge() = 0;
    // Clears the line's error state so the next transfer can run.
    virtual void ClearError() = 0;
    // Modem control lines; a line without them ignores these.
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
};
