#include "server/engine/DeviceSerialLine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

DeviceSerialLine::DeviceSerialLine(std::unique_ptr<platform::SerialDevice> device) : device_(std::move(device)) {}

DeviceSerialLine::~DeviceSerialLine()
{
    if (device_) device_->Close();
}

bool DeviceSerialLine::Configure(int baud)
{
    return device_->Configure(baud, platform::Parity::None);
}

void DeviceSerialLine::SetTimeouts(const LineTimeouts& timeouts)
{
    std::lock_guard lock(timeoutsMutex_);
    timeouts_ = timeouts;
}

LineTimeouts DeviceSerialLine::Timeouts() const
{
    std::lock_guard lock(timeoutsMutex_);
    return timeouts_;
}

bool DeviceSerialLine::Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit)
{
    const LineTimeouts t = Timeouts();
    std::chrono::milliseconds bound = limit;
    // With both values zero the caller's limit stands alone. Otherwise the shorter wins: 100 bytes
    // at 2 ms plus 50 ms give 250 ms under a limit of 500 ms.
    if (t.writeTotalPerByte.count() != 0 || t.writeTotalConstant.count() != 0)
        bound = std::min(bound, t.writeTotalPerByte * static_cast<long>(n) + t.writeTotalConstant);
    const long written = device_->Write(data, n, bound);
    // The sign is tested first, since a negative result cast to size_t would become huge. A
    // partial write counts as failure.
    return written >= 0 && static_cast<std::size_t>(written) == n;
}

LineRead DeviceSerialLine::Read(std::uint8_t* buf, std::size_t max)
{
    const platform::ReadResult r = device_->Read(buf, max, Timeouts().read);
    return {r.count, r.status == platform::ReadStatus::Ok};
}

void DeviceSerialLine::Purge()
{
    device_->Purge();
}

void DeviceSerialLine::SetDtr(bool on)
{
    device_->SetDtr(on);
}

void DeviceSerialLine::SetRts(bool on)
{
    device_->SetRts(on);
}

std::unique_ptr<SerialLine> DeviceSerialOpener::Open(std::string_view comName, SerialOpenFailure* failure)
{
    auto device = std::make_unique<platform::SerialDevice>();
    if (device->Open(comName)) return std::make_unique<DeviceSerialLine>(std::move(device));
    if (failure) {
        // A port name in the devices folder is a link: where it points is the adapter's device.
        const std::filesystem::path path = platform::SerialDevice::ResolvePath(comName);
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        failure->device = ec ? path.string() : path.string() + " -> " + target.string();
        const int error = device->OpenError();
        failure->reason = error == EWOULDBLOCK ? "in use by another program" : std::strerror(error);
    }
    return nullptr;
}
