#pragma once
// The device a SerialPort drives: the platform's serial device in the library, a scripted
// device in tests (so that line errors and hang-ups can be raised at will).
//
// Contract, as platform::SerialDevice keeps it: Read blocks within its time-outs and returns
// what came (ReadStatus::Ok, count may be 0), Aborted when Purge or Interrupt woke it (its bytes
// are discarded), LineError after a framing, parity, overrun or break error (the device has
// cleared its error state), Failed when the port is closed or broken. Write returns the bytes
// written (-1 when not open). While one thread is in Read another may call Purge, Interrupt,
// Write and the line controls; Open, Configure and Close need the reader out of Read.

#include "platform/SerialDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace serial {

class SerialLink {
public:
    virtual ~SerialLink() = default;

    // Opens "COMn" exclusively; false when it is missing or held by another program.
    virtual bool Open(std::string_view comName) = 0;
    virtual void Close() = 0;
    // Speed and parity (0 none, 1 even, 2 odd, other: keep); 8 data bits, 1 stop bit.
    virtual bool Configure(int baud, int parity) = 0;
    virtual void SetDtr(bool on) = 0;
    virtual void SetRts(bool on) = 0;
    // Discards what is queued both ways and aborts a Read in progress.
    virtual void Purge() = 0;
    // The same for what is queued to be read only: what was written goes on out.
    virtual void PurgeInput() = 0;
    // Wakes a Read in progress without discarding queued input.
    virtual void Interrupt() = 0;
    virtual long Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds timeout) = 0;
    virtual platform::ReadResult Read(std::uint8_t* buf, std::size_t max,
                                      const platform::ReadTimeouts& timeouts) = 0;
};

// The real device (platform::SerialDevice); null when memory runs out.
std::unique_ptr<SerialLink> MakeDeviceLink();

} // namespace serial
