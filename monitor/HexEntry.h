#pragma once
// What the user types for a request: the DID box (decimal) and the entry box (command and data
// bytes in hexadecimal). Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The entry box is read up to this many characters.
inline constexpr std::size_t ENTRY_TEXT_MAX = 399;
// At most this many bytes follow the DID in a hand-typed request.
inline constexpr std::size_t ENTRY_MAX_VALUES = 100;
inline constexpr std::uint32_t DID_MIN = 1;
inline constexpr std::uint32_t DID_MAX = 255;

// The bytes of the entry text: up to ENTRY_MAX_VALUES values, each one or two hexadecimal digits
// after any blanks; the next value starts where the last one ended (so " 25" is 25, "2 5" is
// 02 05, "ABC" is AB 0C). Reading stops at the first character that starts no value. Only the
// first ENTRY_TEXT_MAX characters are read.
std::vector<std::uint8_t> ParseHexEntry(std::string_view text);

// The request given to the libraries: the DID's low byte, then the entry's bytes.
std::vector<std::uint8_t> BuildRequest(std::uint32_t did, std::string_view entryText);

enum class DidCheck {
    Ok,
    NotANumber,   // not a decimal number
    OutOfRange,   // a number outside DID_MIN..DID_MAX
};

// The DID box's text as a node number (blanks around it allowed). `did` is set only when Ok.
DidCheck ParseDid(std::string_view text, std::uint32_t& did);
