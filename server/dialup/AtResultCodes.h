#pragma once
// The verbose result codes of an AT-command modem (ATV1), and the lines of its answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class AtResult {
    None,        // not a result line (an echo, an information line)
    Ok,
    Connect,     // "CONNECT" with or without a speed
    Ring,        // an incoming call
    Ringing,     // the remote end rings (ringback)
    NoCarrier,
    Error,
    NoDialtone,  // "NO DIALTONE" or "NO DIAL TONE"
    Busy,
    NoAnswer,
};

AtResult ClassifyAtResult(std::string_view line);

// Gathers a modem's output into lines: CR and LF end a line, empty lines are dropped, and
// lines that begin with "AT" (any case: the echo of a command) are dropped too.
class AtLineSplitter {
public:
    void Feed(const std::uint8_t* data, std::size_t n);
    // The next complete line, or nothing.
    std::optional<std::string> Next();

private:
    std::string buffer_;
};
