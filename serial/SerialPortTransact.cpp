// One exchange on an open port: reset, write, wait for the reader's result, copy the reply.

#include "serial/SerialPort.h"

#include "serial/RequestFrame.h"
#include "serial/include/PeloxComm.h"

#include <algorithm>

namespace serial {

std::uint32_t SerialPort::Transact(const std::uint8_t* request, std::uint8_t* reply, std::uint16_t& count)
{
    const std::size_t n = count;
    count = 0;
    const bool framed = CommType() == SP_TYPE_FRAMED;
    WaitForTransmit();
    {
        // The reader is parked for the reset, so nothing it read before the purge can reach
        // the parser afterwards.
        Lock lk(lock_);
        ParkReader(lk);
        ++generation_;
        rx_.Reset();
        // Output is purged only to abort a write that did not finish: a finished one may still
        // be on its way (a pty hands it on later), and purging it would take it off the line.
        if (IsOpen()) {
            if (writeUnfinished_) link_->Purge();
            else link_->PurgeInput();
        }
        writeUnfinished_ = false;
        ReleaseReader(lk);
    }

    const std::uint8_t* out = request;
    std::size_t len = n;
    if (framed) {
        len = BuildRequestFrame(request, n, tx_.data(), tx_.size());
        out = tx_.data();
        if (len == 0) {
            rx_.SetBits(SP_TOO_LONG);
            return rx_.Status();
        }
    } else if (n > kTransmitBufferSize) {
        rx_.SetBits(SP_TOO_LONG);
        return rx_.Status();
    }

    if (!IsOpen()) {
        rx_.SetBits(SP_WRITE_FAILED);
        return rx_.Status();
    }
    link_->SetRts(true);
    // The line's own write bound, but never past the completion limit.
    const auto timeout = std::min(kWriteCompletion, kWriteTotalPerByte * static_cast<long>(len) + kWriteTotalConstant);
    const long written = link_->Write(out, len, timeout);
    if (written < 0 || static_cast<std::size_t>(written) != len) {
        writeUnfinished_ = true;
        rx_.SetBits(SP_WRITE_FAILED);
        return rx_.Status();
    }
    rx_.SetBits(SP_WRITTEN);
    if (!reply) {
        // No reply to show that the request went out: the next purge waits for its bytes.
        transmitEnd_ = std::chrono::steady_clock::now() +
                       std::chrono::microseconds(static_cast<long>(len) * kBitsPerByte * 1000000L / baud_);
        return rx_.Status();
    }

    Lock lk(lock_);
    if (!notice_.wait_for(lk, replyWait_, [&] { return (rx_.Status() & SP_RESULT_MASK) != 0; }))
        rx_.SetBits(SP_NO_REPLY);
    count = rx_.TakeReply(reply);
    return rx_.Status();
}

} // namespace serial
