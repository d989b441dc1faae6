/*
 * Converts between bytes and readable hex for the tests. FromHex is lenient about spacing and
 * letter case but throws on anything else, while ToHex has one fixed form, so passing text through
 * both normalises it: "7e04" becomes "7E 04".
 */
#include "tests/support/Hex.h"

#include <cctype>
#include <stdexcept>

namespace testsupport {

std::vector<std::uint8_t> FromHex(std::string_view hex)
{
    std::vector<std::uint8_t> out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : hex) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            // Space may stand between bytes but not inside one: "7 E" throws.
            if (nibbles == 1) throw std::invalid_argument("odd hex digit");
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("not hex");
        // For "DB" the value goes from 13 to 13 * 16 + 11 = 219.
        value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
        if (++nibbles == 2) {
            out.push_back(static_cast<std::uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    // Catches a lone last digit, as in "7E 0". Empty input passes and gives no bytes.
    if (nibbles) throw std::invalid_argument("odd hex digit");
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

} // namespace testsupport
