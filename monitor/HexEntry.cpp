/*
 * Turns typed text into request bytes and into a checked node number. BuildRequest puts one DID
 * byte in front of whatever ParseHexEntry reads; ParseDid works apart from both.
 */
#include "monitor/HexEntry.h"

#include <algorithm>
#include <charconv>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::vector<std::uint8_t> ParseHexEntry(std::string_view text)
{
    text = text.substr(0, ENTRY_TEXT_MAX);
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    while (bytes.size() < ENTRY_MAX_VALUES) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        int value = 0, digits = 0;
        while (digits < 2 && pos < text.size() && HexValue(text[pos]) >= 0) {
            value = value * 16 + HexValue(text[pos]);
            ++digits;
            ++pos;
        }
        // The bytes read so far are kept and no error is reported: "12 G4 56" gives the single
        // byte 0x12.
        if (digits == 0) break;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::vector<std::uint8_t> BuildRequest(std::uint32_t did, std::string_view entryText)
{
    const std::vector<std::uint8_t> data = ParseHexEntry(entryText);
    // Without a readable entry the request is the DID byte alone, never empty.
    std::vector<std::uint8_t> request(1 + data.size());
    request[0] = static_cast<std::uint8_t>(did & 0xFF);
    std::copy(data.begin(), data.end(), request.begin() + 1);
    return request;
}

DidCheck ParseDid(std::string_view text, std::uint32_t& did)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // from_chars accepts no plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return DidCheck::NotANumber;
    // Taken off so that "-5" still parses as a number and ends as OutOfRange, not NotANumber.
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    unsigned long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On overflow from_chars still moves end past all the digits, so a huge number goes on to the
    // range test. The empty test catches a lone "-".
    if (end != text.data() + text.size() || text.empty()) return DidCheck::NotANumber;
    if (ec == std::errc::result_out_of_range || negative || value < DID_MIN || value > DID_MAX)
        return DidCheck::OutOfRange;
    did = static_cast<std::uint32_t>(value);
    return DidCheck::Ok;
}
