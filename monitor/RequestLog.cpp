/*
 * Formats the frames sent and received as hex lines and keeps the latest ones in a bounded queue.
 * The serial and the total of added lines run on when old lines fall out; Erase sets both back to
 * 0.
 */
#include "monitor/RequestLog.h"

#include <cstdio>

std::string FormatLogLine(char kind, int serial, const std::uint8_t* bytes, std::size_t count,
                          std::optional<double> milliseconds)
{
    std::string line;
    line.reserve(8 + 3 * count + 14);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c %03d: ", kind, serial);
    line += buf;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
        line += ' ';
    }
    if (milliseconds) {
        std::snprintf(buf, sizeof buf, " (%6.1fms)", *milliseconds);
        line += buf;
    }
    line += "\r\n";
    return line;
}

bool RequestLog::Add(char kind, const std::uint8_t* bytes, std::size_t count, std::optional<double> milliseconds)
{
    // Returns before the serial is used, so an empty entry leaves no gap in the numbering.
    if (count == 0) return false;
    lines_.push_back(FormatLogLine(kind, serial_, bytes, count, milliseconds));
    // Checked after the push: the 33rd line pushes out the first.
    if (static_cast<int>(lines_.size()) > LOG_MAX_LINES) lines_.pop_front();
    serial_ = (serial_ + 1) % LOG_SERIAL_WRAP;
    ++added_;
    return true;
}

void RequestLog::Erase()
{
    lines_.clear();
    serial_ = 0;
    added_ = 0;
}

std::string RequestLog::Text() const
{
    std::string text;
    for (const std::string& l : lines_) text += l;
    return text;
}
