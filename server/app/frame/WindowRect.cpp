/*
 * Converts a window rectangle to text and back; parsing yields either four checked coordinates or
 * nothing.
 */
#include "server/app/frame/WindowRect.h"

#include <charconv>
#include <cstdio>

namespace {

// Coordinates a screen arrangement can reach; anything beyond is a damaged value.
constexpr int COORDINATE_LIMIT = 1000000;

} // namespace

std::optional<WindowRect> ParseWindowRect(std::string_view text)
{
    int v[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        if (pos >= text.size()) return std::nullopt;
        const char* begin = text.data() + pos;
        const char* end = text.data() + text.size();
        auto [p, ec] = std::from_chars(begin, end, v[i]);
        if (ec != std::errc() || p == begin) return std::nullopt;
        // The bound also keeps right - left and bottom - top far from integer overflow.
        if (v[i] < -COORDINATE_LIMIT || v[i] > COORDINATE_LIMIT) return std::nullopt;
        pos = static_cast<std::size_t>(p - text.data());
        // Without this, "10-20" would pass as two numbers, since from_chars stops at the minus
        // sign.
        if (i < 3 && (pos >= text.size() || (text[pos] != ' ' && text[pos] != '\t'))) return std::nullopt;
    }
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos != text.size()) return std::nullopt;
    WindowRect r{v[0], v[1], v[2], v[3]};
    if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
    return r;
}

std::string FormatWindowRect(const WindowRect& r)
{
    char buf[64];
    // Four is a minimum width, sign included: -5 becomes "-005" and 12345 is written whole. Four
    // full-length ints still fit the buffer.
    std::snprintf(buf, sizeof buf, "%04d %04d %04d %04d", r.left, r.top, r.right, r.bottom);
    return buf;
}
