/*
 * Turns the modem's raw bytes into result codes: Feed appends what a read brought, Next cuts off
 * one finished line, and ClassifyAtResult matches it by exact, case-sensitive text. A line split
 * over two reads waits in the buffer for its end. One Feed can complete several lines, so Next is
 * to be called until it returns nothing.
 */
#include "server/dialup/AtResultCodes.h"

namespace {

constexpr std::size_t AT_LINE_MAX = 256;   // a modem line longer than this is garbage: dropped

bool StartsWith(std::string_view s, std::string_view p)
{
    return s.substr(0, p.size()) == p;
}

bool IsEcho(std::string_view s)
{
    return s.size() >= 2 && (s[0] == 'A' || s[0] == 'a') && (s[1] == 'T' || s[1] == 't');
}

} // namespace

AtResult ClassifyAtResult(std::string_view line)
{
    if (line == "OK") return AtResult::Ok;
    // The space or slash is required: "CONNECT 9600" matches, "CONNECTED" gives None.
    if (line == "CONNECT" || StartsWith(line, "CONNECT ") || StartsWith(line, "CONNECT/")) return AtResult::Connect;
    if (line == "RING") return AtResult::Ring;
    if (line == "RINGING") return AtResult::Ringing;
    if (line == "NO CARRIER") return AtResult::NoCarrier;
    if (line == "ERROR") return AtResult::Error;
    if (line == "NO DIALTONE" || line == "NO DIAL TONE") return AtResult::NoDialtone;
    if (line == "BUSY") return AtResult::Busy;
    if (line == "NO ANSWER") return AtResult::NoAnswer;
    return AtResult::None;
}

void AtLineSplitter::Feed(const std::uint8_t* data, std::size_t n)
{
    buffer_.append(reinterpret_cast<const char*>(data), n);
}

std::optional<std::string> AtLineSplitter::Next()
{
    for (;;) {
        const std::size_t end = buffer_.find_first_of("\r\n");
        if (end == std::string::npos) {
            if (buffer_.size() > AT_LINE_MAX) buffer_.clear();
            return std::nullopt;
        }
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        // After "OK\r\n" the LF left behind yields an empty line, skipped here.
        if (line.empty() || IsEcho(line) || line.size() > AT_LINE_MAX) continue;
        return line;
    }
}
