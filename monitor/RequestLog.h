#pragma once
// The log of the request sender and the port monitor: the last 32 lines, each numbered with a
// serial that runs 000 to 999 and wraps. Used by the window thread alone (the monitor thread
// hands its bytes over to it, never writes here itself).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

inline constexpr int LOG_MAX_LINES = 32;
inline constexpr int LOG_SERIAL_WRAP = 1000;

// Kinds of line: a request sent, bytes received.
inline constexpr char LOG_SENT = 'T';
inline constexpr char LOG_RECEIVED = 'R';

// One log line: "%c %03d: ", "%02X " for each byte, " (%6.1fms)" when a round-trip time is
// given, then CR LF.
std::string FormatLogLine(char kind, int serial, const std::uint8_t* bytes, std::size_t count,
                          std::optional<double> milliseconds = std::nullopt);

class RequestLog {
public:
    // Adds a line with the next serial; a count of 0 adds nothing (false). With 32 lines kept the
    // oldest is dropped.
    bool Add(char kind, const std::uint8_t* bytes, std::size_t count,
             std::optional<double> milliseconds = std::nullopt);
    // "&Erase Screen": no lines, serial 0.
    void Erase();

    const std::deque<std::string>& Lines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    int NextSerial() const { return serial_; }
    // Lines added since the start or the last Erase (a view appends the ones it lacks).
    std::uint64_t Added() const { return added_; }
    // The kept lines joined in order (what the log box shows).
    std::string Text() const;

private:
    std::deque<std::string> lines_;
    int serial_ = 0;
    std::uint64_t added_ = 0;
};
