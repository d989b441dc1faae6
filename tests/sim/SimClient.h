#pragma once
// The code-under-test side of a simulated line, for the simulator's own tests: opens the pty
// slave like a COM port (plain open, raw termios), writes requests and reads replies with
// bounded waits.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace simtest {

using namespace std::chrono_literals;

// How long a test waits for a reply that should come.
inline constexpr std::chrono::milliseconds REPLY_WAIT{3000};
// How long a test waits to be sure that no reply comes.
inline constexpr std::chrono::milliseconds SILENCE_WAIT{300};

struct TimedByte {
    std::uint8_t value;
    std::chrono::steady_clock::time_point at;
};

class SimClient {
public:
    explicit SimClient(const std::filesystem::path& slave);   // throws when it cannot open
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    void Close();
    void Write(const std::vector<std::uint8_t>& bytes);
    void WriteHex(const std::string& hex);
    // Reads until `count` bytes are in or `limit` has passed.
    std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds limit);
    std::vector<TimedByte> ReadTimed(std::size_t count, std::chrono::milliseconds limit);
    // Reads one frame: 0x7E, LEN, LEN bytes (fewer when it does not come in time).
    std::vector<std::uint8_t> ReadFrame(std::chrono::milliseconds limit = REPLY_WAIT);
    // Writes the request and returns the reply frame in hex ("" for none).
    std::string Exchange(const std::string& requestHex, std::chrono::milliseconds limit = REPLY_WAIT);

private:
    int fd_ = -1;
};

} // namespace simtest
