// SerialLink over the platform's serial device.

#include "serial/SerialLink.h"

#include <new>

namespace serial {

namespace {

// Adapts platform::SerialDevice to SerialLink, so SerialPort can run on a scripted device as well.
// It adds no lock or state of its own: the contract's rule that Open, Configure and Close need the
// reader out of Read is kept by the caller.
class DeviceLink final : public SerialLink {
public:
    bool Open(std::string_view comName) override { return device_.Open(comName); }
    void Close() override { device_.Close(); }
    bool Configure(int baud, int parity) override { return device_.Configure(baud, parity); }
    void SetDtr(bool on) override { device_.SetDtr(on); }
    void SetRts(bool on) override { device_.SetRts(on); }
    void Purge() override { device_.Purge(); }
    void PurgeInput() override { device_.PurgeInput(); }
    void Interrupt() override { device_.Interrupt(); }
    long Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds timeout) override
    {
        return device_.Write(data, n, timeout);
    }
    platform::ReadResult Read(std::uint8_t* buf, std::size_t max, const platform::ReadTimeouts& timeouts) override
    {
        return device_.Read(buf, max, timeouts);
    }

private:
    platform::SerialDevice device_;
};

} // namespace

std::unique_ptr<SerialLink> MakeDeviceLink()
{
    // A plain nothrow new, since make_unique would throw; CreatePPort tests for the null.
    return std::unique_ptr<SerialLink>(new (std::nothrow) DeviceLink());
}

} // namespace serial
