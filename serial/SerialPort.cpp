// Port object life: open, configure, hand-over, close.

#include "serial/SerialPort.h"

#include "serial/include/PeloxComm.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace serial {

namespace {

// "COM<index+1>"; false when the index names no port ("COM1" .. "COM255").
bool ComName(int index, char (&name)[8])
{
    if (index < 0 || index > 254) return false;
    std::snprintf(name, sizeof name, "COM%d", index + 1);
    return true;
}

} // namespace

SerialPort::SerialPort(std::unique_ptr<SerialLink> link, TimeSource now, std::chrono::milliseconds replyWait)
    : link_(std::move(link)), now_(std::move(now)), replyWait_(replyWait), commType_(SP_TYPE_FRAMED)
{
}

SerialPort::~SerialPort()
{
    Close();
}

bool SerialPort::IsPortAvailable(int index)
{
    char name[8];
    return ComName(index, name) && platform::SerialDevice::IsAvailable(name);
}

bool SerialPort::Open(int index)
{
    SetCommType(SP_TYPE_FRAMED);
    if (IsOpen()) Close();
    char name[8];
    if (!ComName(index, name) || !link_->Open(name)) return false;
    ConfigureDevice(kOpenBaud, 0);
    {
        Lock lk(lock_);
        rx_.Reset();
        ++generation_;
        holds_ = 0;
        readerParked_ = false;
        readerInRead_ = false;
        readerFinished_ = false;
    }
    keepRunning_.store(true);
    try {
        reader_ = std::thread(&SerialPort::ReaderThread, this);
    } catch (const std::system_error&) {
        keepRunning_.store(false);
        {
            Lock lk(lock_);
            readerFinished_ = true;
        }
        link_->Close();
        return false;
    }
    portIndex_ = index;
    open_.store(true, std::memory_order_release);
    return true;
}

bool SerialPort::Close()
{
    if (!IsOpen()) return true;
    StopReader();
    link_->Close();   // the device lets queued output go out before it closes
    portIndex_ = -1;
    transmitEnd_ = {};
    open_.store(false, std::memory_order_release);
    return true;
}

void SerialPort::ConfigureDevice(int baud, int parity)
{
    if (baud >= kMinBaud && baud <= kMaxBaud) baud_ = baud;
    // Failures of the device calls are not reported: the caller learns of a bad line from
    // its transactions.
    link_->Configure(baud_, parity);
    link_->SetDtr(true);
    link_->SetRts(true);
    link_->Purge();
}

void SerialPort::Configure(int baud, int parity)
{
    if (!IsOpen()) return;
    WaitForTransmit();
    Lock lk(lock_);
    ParkReader(lk);
    ConfigureDevice(baud, parity);
    ReleaseReader(lk);
}

void SerialPort::WaitForTransmit()
{
    const auto now = std::chrono::steady_clock::now();
    if (transmitEnd_ > now) std::this_thread::sleep_until(std::min(transmitEnd_, now + kWriteCompletion));
    transmitEnd_ = {};
}

std::uint16_t SerialPort::Read(std::uint8_t* buffer, std::uint16_t& count)
{
    const std::uint16_t capacity = count;
    count = 0;
    Lock lk(lock_);
    if (!IsOpen()) return 0;
    // A framed reply is read as it comes, byte by byte if need be; a monitor polling the
    // port must still get whole frames, so a frame still arriving stays until the line has
    // been quiet as long as a raw burst would take.
    if (rx_.FrameInProgress() && now_() - lastChunk_ < kReadInterval) return 0;
    count = rx_.HandOver(buffer, capacity);
    return count;
}

std::uint16_t SerialPort::Held() const
{
    Lock lk(lock_);
    return rx_.Count();
}

ReceiveState::Counters SerialPort::ReceiveCounters() const
{
    Lock lk(lock_);
    return rx_.Stats();
}

} // namespace serial
