#pragma once
// What may reach a modem as a dial command. A GSM node's `Dial` cell and an operator's phone
// number come from files that other programs and people write; sent unchecked, a CR or LF
// would end the line early and start another command, and ';' would chain a command after
// the dial. So only what a dial string holds is let through: digits, the dial modifiers
// (* # + , A-D T P W ! @, and the GSM modifiers I G) and the blanks, dashes, brackets and dots
// people write between digits; at least one digit. Anything else, ';' and every control
// character included, refuses the whole text. Pure functions.

#include <cstddef>
#include <string_view>

// A Dial cell with CR LF added must fit the channel's 256-byte command buffer.
inline constexpr std::size_t GSM_DIAL_TEXT_MAX = 254;
// The phone number field of a dial-up destination holds 99 characters and its terminator.
inline constexpr std::size_t PHONE_NUMBER_MAX = 99;

// True for a character a dial string may hold.
bool IsDialStringChar(char c);
// True for a dial string of 1..max characters: dial characters only, at least one digit.
bool IsSafeDialString(std::string_view s, std::size_t max);
// True for a Dial cell: "AT" (any case), optional blanks, 'D' (any case), then a safe dial
// string, GSM_DIAL_TEXT_MAX characters in all at most.
bool IsSafeGsmDialCommand(std::string_view text);
// Why a Dial cell is refused, in words for the error log; empty when it is safe.
std::string_view GsmDialCommandFault(std::string_view text);
// True for a phone number that may follow "ATD": a safe dial string of up to PHONE_NUMBER_MAX.
bool IsSafePhoneNumber(std::string_view number);
