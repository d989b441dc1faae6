#pragma once
// The platform's serial port as a SerialLine, and the opener that makes them: the real roads
// behind the engine's serial link.

#include "platform/SerialDevice.h"
#include "server/road/SerialLine.h"
#include "server/engine/SerialOpener.h"

#include <memory>
#include <mutex>

class DeviceSerialLine final : public SerialLine {
public:
    // Takes an open device.
    explicit DeviceSerialLine(std::unique_ptr<platform::SerialDevice> device);
    ~DeviceSerialLine() override;

    bool Configure(int baud) override;
    void SetTimeouts(const LineTimeouts& timeouts) override;
    bool Write(const std::uint8_t* data, std::size_t n, std::chrono::milliseconds limit) override;
    LineRead Read(std::uint8_t* buf, std::size_t max) override;
    void Purge() override;
    // The platform reports line errors with the read that met them and keeps no error state.
    void ClearError() override {}
    void SetDtr(bool on) override;
    void SetRts(bool on) override;

private:
    LineTimeouts Timeouts() const;

    std::unique_ptr<platform::SerialDevice> device_;
    mutable std::mutex timeoutsMutex_;
    LineTimeouts timeouts_;
};

class DeviceSerialOpener final : public SerialOpener {
public:
    std::unique_ptr<SerialLine> Open(std::string_view comName, SerialOpenFailure* failure) override;
};
