#pragma once
// A test's own end of a simulated modem: the pty slave opened as a COM port, with bounded
// reads until an expected text has come.

#include "platform/SerialDevice.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <string>
#include <string_view>

namespace gsmfakes {

class ModemClient {
public:
    ModemClient(const testsupport::TestEnv& env, const std::filesystem::path& slave, const std::string& com = "COM6")
    {
        env.LinkDevice(com, slave);
        opened = device.Open(com);
    }
    ~ModemClient() { device.Close(); }

    void Send(std::string_view s)
    {
        device.Write(reinterpret_cast<const std::uint8_t*>(s.data()), s.size(), std::chrono::milliseconds(1000));
    }
    // Reads until `want` is in what came, at most `limit`; returns all that came.
    std::string ReadUntil(std::string_view want, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) got += ReadSome();
        return got;
    }
    // Everything that comes within `d`.
    std::string ReadFor(std::chrono::milliseconds d)
    {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < end) got += ReadSome();
        return got;
    }

    platform::SerialDevice device;
    bool opened = false;

private:
    std::string ReadSome()
    {
        std::uint8_t buf[256];
        const auto r = device.Read(buf, sizeof buf,
                                   platform::ReadTimeouts{std::chrono::milliseconds(20), {}, std::chrono::milliseconds(50)});
        return std::string(reinterpret_cast<const char*>(buf), r.count);
    }
};

} // namespace gsmfakes
