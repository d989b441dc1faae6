/*
 * Turns the texts of the speed and parity boxes into values and answers anything unknown with the
 * default, so callers get no error to handle.
 */
#include "monitor/MonitorSettings.h"

#include <charconv>
#include <strings.h>

namespace {

std::string_view Trimmed(std::string_view t)
{
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return t;
}

} // namespace

int BaudOfText(std::string_view text)
{
    text = Trimmed(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "9600x" leaves a rest and gives the default.
    if (ec != std::errc() || end != text.data() + text.size()) return MONITOR_DEFAULT_BAUD;
    for (int baud : MONITOR_BAUD_RATES)
        if (baud == value) return baud;
    return MONITOR_DEFAULT_BAUD;
}

int ParityOfText(std::string_view text)
{
    // Copied because strcasecmp needs a terminating zero, which a string_view doesn't promise.
    const std::string t(Trimmed(text));
    for (std::size_t i = 0; i < MONITOR_PARITY_NAMES.size(); ++i)
        if (::strcasecmp(t.c_str(), MONITOR_PARITY_NAMES[i]) == 0) return static_cast<int>(i);
    return MONITOR_DEFAULT_PARITY;
}
