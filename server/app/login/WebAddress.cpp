/*
 * Judges an address by its text alone: the scheme first, then each byte, then the host part.
 */
#include "server/app/login/WebAddress.h"

#include <cctype>

namespace {

// `prefix` must be in lower case, since only `s` is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

} // namespace

bool IsOpenableWebAddress(std::string_view a)
{
    std::size_t rest;
    if (StartsWithNoCase(a, "https://")) rest = 8;
    else if (StartsWithNoCase(a, "http://")) rest = 7;
    else return false;
    for (const char c : a)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    // The host part, up to the first '/', '?' or '#', is not empty.
    const std::string_view tail = a.substr(rest);
    return !tail.substr(0, tail.find_first_of("/?#")).empty();
}
