/*
 * Turns a table cell into a minute of the day: numbers and decoded date-times are computed
 * directly, while text is split at blanks and matched token by token. In the text path a leading
 * date is skipped, a 12-hour marker may stand alone or be glued to the time, and TimeOf parses
 * what is left. The helpers pass views into one local copy of the text, which has to outlive them.
 * Text with a leftover or repeated part is rejected as a whole.
 */
#include "server/dialup/GsmTimeCell.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int MINUTES_PER_DAY = 24 * 60;
constexpr long long SECONDS_PER_DAY = 24LL * 60 * 60;
constexpr std::string_view MARK_AM_ZH = "\xE4\xB8\x8A\xE5\x8D\x88";   // 上午
constexpr std::string_view MARK_PM_ZH = "\xE4\xB8\x8B\xE5\x8D\x88";   // 下午

enum class Marker { None, Am, Pm };

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Folds only the ASCII letters a to z, so the bytes of the UTF-8 markers have to match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// Reads 1..maxDigits digits at p.
std::optional<int> Digits(std::string_view s, std::size_t& p, std::size_t minDigits, std::size_t maxDigits)
{
    std::size_t n = 0;
    int v = 0;
    while (p + n < s.size() && n < maxDigits && IsDigit(s[p + n])) v = v * 10 + (s[p + n++] - '0');
    // Too few digits leave p where it was. The upper limit ends the run early: in "123:00" the
    // hour reads as 12, and the caller then fails on the 3 where it wants a colon.
    if (n < minDigits) return std::nullopt;
    p += n;
    return v;
}

// "YYYY-MM-DD", "YYYY/M/D" or "YYYY.M.D" as the whole token.
bool IsDate(std::string_view s)
{
    std::size_t p = 0;
    if (!Digits(s, p, 4, 4) || p >= s.size()) return false;
    const char sep = s[p];
    if (sep != '-' && sep != '/' && sep != '.') return false;
    ++p;
    const auto month = Digits(s, p, 1, 2);
    if (!month || p >= s.size() || s[p] != sep) return false;
    ++p;
    const auto day = Digits(s, p, 1, 2);
    return day && p == s.size() && *month >= 1 && *month <= 12 && *day >= 1 && *day <= 31;
}

Marker MarkerOf(std::string_view s)
{
    if (s == MARK_AM_ZH || EqualNoCase(s, "AM")) return Marker::Am;
    if (s == MARK_PM_ZH || EqualNoCase(s, "PM")) return Marker::Pm;
    return Marker::None;
}

// Strips a marker glued to the front or back of a time ("下午02:30", "2:30PM").
std::string_view StripMarker(std::string_view s, Marker& marker)
{
    for (std::string_view m : {MARK_AM_ZH, MARK_PM_ZH, std::string_view("AM"), std::string_view("PM")}) {
        // The strict size test keeps a lone marker from being stripped to an empty time. One
        // marker at most is removed: "AM2:30PM" becomes "2:30PM", which TimeOf then refuses.
        if (s.size() > m.size() && EqualNoCase(s.substr(0, m.size()), m)) {
            marker = MarkerOf(m);
            return s.substr(m.size());
        }
        if (s.size() > m.size() && EqualNoCase(s.substr(s.size() - m.size()), m)) {
            marker = MarkerOf(m);
            return s.substr(0, s.size() - m.size());
        }
    }
    return s;
}

// "H:MM", "H:MM:SS" or "H:MM:SS.fff" as the whole token: the minute of the day (24-hour).
std::optional<int> TimeOf(std::string_view s, Marker marker)
{
    std::size_t p = 0;
    auto hour = Digits(s, p, 1, 2);
    if (!hour || p >= s.size() || s[p] != ':') return std::nullopt;
    ++p;
    const auto minute = Digits(s, p, 1, 2);
    if (!minute || *minute > 59) return std::nullopt;
    if (p < s.size()) {
        if (s[p] != ':') return std::nullopt;
        ++p;
        const auto second = Digits(s, p, 2, 2);
        if (!second || *second > 59) return std::nullopt;
        if (p < s.size()) {
            if (s[p] != '.' || p + 1 >= s.size()) return std::nullopt;
            for (++p; p < s.size(); ++p)
                if (!IsDigit(s[p])) return std::nullopt;
        }
    }
    if (marker != Marker::None) {
        if (*hour > 12) return std::nullopt;
        // Hour 12 comes before hour 1 on this clock, so it becomes 0 before the afternoon's 12 is
        // added: 12:05 AM gives 5, 12:05 PM gives 725 and 2:30 PM gives 870.
        if (*hour == 12) hour = 0;
        if (marker == Marker::Pm) *hour += 12;
    }
    if (*hour > 23) return std::nullopt;
    return *hour * 60 + *minute;
}

std::vector<std::string_view> Tokens(std::string_view s)
{
    std::vector<std::string_view> out;
    std::size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && IsBlank(s[p])) ++p;
        std::size_t e = p;
        while (e < s.size() && !IsBlank(s[e])) ++e;
        if (e > p) out.push_back(s.substr(p, e - p));
        p = e;
    }
    return out;
}

} // namespace

std::int32_t GsmDialMinuteFromText(std::string_view text)
{
    std::string s(text);
    // An ISO date-time: the 'T' between date and time counts as a blank.
    const std::size_t t = s.find_first_of("Tt");
    if (t != std::string::npos && IsDate(std::string_view(s).substr(0, t))) s[t] = ' ';

    const auto tokens = Tokens(s);
    if (tokens.empty()) return 0;

    Marker marker = Marker::None;
    std::optional<std::string_view> timeToken;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view tok = tokens[i];
        // A date is skipped only as the first token; later it would be taken for a time and fail.
        // A date alone leaves timeToken empty and ends in GSM_TIME_NEVER, unlike blank text, which
        // gives 0.
        if (i == 0 && IsDate(tok)) continue;
        if (const Marker m = MarkerOf(tok); m != Marker::None) {
            if (marker != Marker::None) return GSM_TIME_NEVER;
            marker = m;
            continue;
        }
        if (timeToken) return GSM_TIME_NEVER;
        timeToken = tok;
    }
    if (!timeToken) return GSM_TIME_NEVER;

    Marker glued = Marker::None;
    const std::string_view bare = StripMarker(*timeToken, glued);
    if (glued != Marker::None) {
        // A marker may be given once, so "PM 2:30PM" is refused even though both agree.
        if (marker != Marker::None) return GSM_TIME_NEVER;
        marker = glued;
    }
    const auto minute = TimeOf(bare, marker);
    return minute ? *minute : GSM_TIME_NEVER;
}

std::int32_t GsmDialMinute(const GsmCell& cell)
{
    switch (cell.kind) {
    case GsmCell::Kind::Empty:
        return 0;
    case GsmCell::Kind::Text:
        return GsmDialMinuteFromText(cell.text);
    case GsmCell::Kind::DateTime: {
        const GsmCellDateTime& d = cell.dateTime;
        // The workbook reader checks the digits but not their range, so a cell text of "99:00:00"
        // can arrive here as hour 99.
        if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59) return GSM_TIME_NEVER;
        return d.hour * 60 + d.minute;
    }
    case GsmCell::Kind::Number: {
        const double v = cell.number;
        if (!std::isfinite(v) || v < 0) return GSM_TIME_NEVER;
        // The fraction of the day, to the nearest second (stored times are binary fractions).
        long long seconds = std::llround((v - std::floor(v)) * static_cast<double>(SECONDS_PER_DAY));
        // Rounding can reach a full day: a fraction of 0.999999 is 86399.9 seconds, rounded to
        // 86400, which wraps to minute 0. Without rounding, a 14:30 stored a hair low would give
        // 869 instead of 870.
        seconds %= SECONDS_PER_DAY;
        return static_cast<std::int32_t>(seconds / 60) % MINUTES_PER_DAY;
    }
    }
    return GSM_TIME_NEVER;
}
