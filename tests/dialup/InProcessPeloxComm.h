#pragma once
// The serial library's port object in the test's own process, with a reply wait of the test's
// choosing: the GSM road runs on the library's real port and reader, but a modem that never
// answers costs the test that wait, not the library's 3.5 s. Results as libPeloxComm's.

#include "server/dialup/PeloxCommApi.h"
#include "serial/SerialLink.h"
#include "serial/SerialPort.h"

#include <chrono>

class InProcessPeloxComm final : public PeloxCommApi {
public:
    explicit InProcessPeloxComm(std::chrono::milliseconds replyWait) : replyWait_(replyWait) {}

    PeloxPort* CreatePPort() override
    {
        auto link = serial::MakeDeviceLink();
        if (!link) return nullptr;
        return reinterpret_cast<PeloxPort*>(
            new serial::SerialPort(std::move(link), std::chrono::steady_clock::now, replyWait_));
    }
    std::int32_t DeletePPort(PeloxPort* port) override
    {
        if (!port) return 0;
        delete Port(port);
        return 1;
    }
    std::int32_t OpenPComm(PeloxPort* port, std::int32_t portIndex) override
    {
        return port && Port(port)->Open(portIndex) ? 1 : 0;
    }
    std::int32_t ClosePComm(PeloxPort* port) override { return port && Port(port)->Close() ? 1 : 0; }
    std::int32_t SetCommType(PeloxPort* port, std::int32_t commType) override
    {
        if (!port) return 0;
        Port(port)->SetCommType(commType);
        return 1;
    }
    std::int32_t ReadWritePComm(PeloxPort* port, const std::uint8_t* request, std::uint8_t* reply,
                                std::uint16_t* count) override
    {
        if (!port || !count) return 0;
        if (!request && *count > 0) {
            *count = 0;
            return 0;
        }
        return reply && (Port(port)->Transact(request, reply, *count) & SP_FRAME_OK) ? 1 : 0;
    }
    std::int32_t ReadPComm(PeloxPort* port, std::uint8_t* buffer, std::uint16_t* count) override
    {
        if (!port || !count) return 0;
        if (!buffer && *count > 0) {
            *count = 0;
            return 0;
        }
        return Port(port)->Read(buffer, *count) ? 1 : 0;
    }

private:
    static serial::SerialPort* Port(PeloxPort* port) { return reinterpret_cast<serial::SerialPort*>(port); }

    std::chrono::milliseconds replyWait_;
};
