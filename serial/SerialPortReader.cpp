// The reader thread of an open port, and the hand-shakes that park and stop it.

#include "serial/SerialPort.h"

#include "serial/include/PeloxComm.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace serial {

namespace {

// The reader should win against the caller's threads; raised where allowed, else left as is.
constexpr int kReaderNiceBoost = 2;

void RaiseReaderPriority()
{
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, tid);
    if (errno == 0) ::setpriority(PRIO_PROCESS, tid, nice - kReaderNiceBoost);
}

} // namespace

void SerialPort::ReaderThread()
{
    RaiseReaderPriority();
    Lock lk(lock_);
    while (keepRunning_.load()) {
        if (holds_ > 0) {
            readerParked_ = true;
            notice_.notify_all();
            resume_.wait_for(lk, kParkBound, [&] { return holds_ == 0 || !keepRunning_.load(); });
            readerParked_ = false;
            continue;
        }
        ReadOnce(lk);
    }
    readerFinished_ = true;
    notice_.notify_all();
}

void SerialPort::ReadOnce(Lock& lk)
{
    const std::uint64_t generation = generation_;
    // Framed: read exactly what the parser can take next, so the read ends with the frame's
    // last byte. Raw: bursts of up to a chunk, ended by 25 ms of quiet.
    const std::size_t want = CommType() == SP_TYPE_FRAMED ? rx_.Wanted() : kReadChunk;
    const platform::ReadTimeouts timeouts{kReadInterval, kReadTotalPerByte, kReadTotalConstant};
    readerInRead_ = true;
    lk.unlock();
    const auto began = std::chrono::steady_clock::now();
    const platform::ReadResult r = link_->Read(chunk_.data(), want, timeouts);
    const auto ended = std::chrono::steady_clock::now();
    lk.lock();
    readerInRead_ = false;
    // A reset came while this read ran: whatever it brought was on the line before it.
    if (generation != generation_) return;

    switch (r.status) {
    case platform::ReadStatus::Ok:
        if (r.count) {
            const std::size_t n = r.count < want ? r.count : want;
            // The comm type is looked at per chunk, so a switch takes effect with the next one.
            if (CommType() == SP_TYPE_FRAMED) rx_.Feed(chunk_.data(), n);
            else rx_.AppendRaw(chunk_.data(), n);
            lastChunk_ = now_();
        }
        break;
    case platform::ReadStatus::LineError:
        // The device has cleared its error state; what it was reading is void.
        link_->Purge();
        rx_.SetBits(SP_LINE_ERROR);
        break;
    case platform::ReadStatus::Aborted:
    case platform::ReadStatus::Failed:
        break;
    }
    if (rx_.Status() & SP_RESULT_MASK) notice_.notify_all();

    // A device that returns empty-handed at once (hung up, failed) is not spun on.
    const bool quickEmpty = r.count == 0 && (r.status == platform::ReadStatus::Ok || r.status == platform::ReadStatus::Failed);
    if (quickEmpty && ended - began < kFailedReadPause)
        resume_.wait_for(lk, kFailedReadPause, [&] { return holds_ > 0 || !keepRunning_.load(); });
}

void SerialPort::ParkReader(Lock& lk)
{
    ++holds_;
    const auto end = std::chrono::steady_clock::now() + kParkBound;
    while (!readerParked_ && !readerFinished_) {
        // A wake can miss a reader that is just entering its read; it is sent again.
        if (readerInRead_) link_->Interrupt();
        if (std::chrono::steady_clock::now() >= end) break;
        notice_.wait_for(lk, kInterruptRetry);
    }
}

void SerialPort::ReleaseReader(Lock&)
{
    --holds_;
    resume_.notify_all();
}

void SerialPort::StopReader()
{
    Lock lk(lock_);
    keepRunning_.store(false);
    resume_.notify_all();
    const auto end = std::chrono::steady_clock::now() + kCloseBound;
    while (!readerFinished_ && std::chrono::steady_clock::now() < end) {
        if (readerInRead_) link_->Interrupt();
        notice_.wait_for(lk, kCloseRetry);
    }
    lk.unlock();
    if (reader_.joinable()) reader_.join();
}

} // namespace serial
