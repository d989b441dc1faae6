/*
 * Checks dial texts against a fixed character set. Phone numbers and GSM commands share that set
 * and need at least one digit. The GSM check first skips "AT", spaces and "D"; an empty fault text
 * means the command passed.
 */
#include "server/dialup/DialString.h"

#include <string_view>

bool IsDialStringChar(char c)
{
    if (c >= '0' && c <= '9') return true;
    static constexpr std::string_view OTHERS = "*#+,!@ -().ABCDabcdTtPpWwIiGg";
    return c != '\0' && OTHERS.find(c) != std::string_view::npos;
}

bool IsSafeDialString(std::string_view s, std::size_t max)
{
    if (s.empty() || s.size() > max) return false;
    bool digit = false;
    for (char c : s) {
        if (!IsDialStringChar(c)) return false;
        digit = digit || (c >= '0' && c <= '9');
    }
    return digit;
}

std::string_view GsmDialCommandFault(std::string_view text)
{
    if (text.size() > GSM_DIAL_TEXT_MAX) return "longer than 254 characters";
    // With under two characters the loop is skipped and the size test below short-circuits the
    // indexing.
    std::size_t p = 2;
    while (p < text.size() && text[p] == ' ') ++p;
    if (text.size() < 2 || (text[0] != 'A' && text[0] != 'a') || (text[1] != 'T' && text[1] != 't') ||
        p >= text.size() || (text[p] != 'D' && text[p] != 'd'))
        return "no AT D dial command";
    const std::string_view number = text.substr(p + 1);
    // Runs before IsSafeDialString so that a bad character gets its own message: "ATD12;" fails on
    // the semicolon.
    for (char c : number)
        if (!IsDialStringChar(c)) return "a character no dial string holds";
    if (!IsSafeDialString(number, GSM_DIAL_TEXT_MAX)) return "no digit to dial";
    return {};
}

bool IsSafeGsmDialCommand(std::string_view text)
{
    return GsmDialCommandFault(text).empty();
}

bool IsSafePhoneNumber(std::string_view number)
{
    return IsSafeDialString(number, PHONE_NUMBER_MAX);
}
