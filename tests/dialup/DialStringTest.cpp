// What may reach a modem as a dial command.

#include "server/dialup/DialString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DialString, GsmDialCommandsAndWhyOthersAreRefused)
{
    // Exactly the longest text accepted: 3 letters and 251 digits make 254 characters. One digit
    // more must be refused.
    const std::string digits254 = "ATD" + std::string(GSM_DIAL_TEXT_MAX - 3, '1');
    const std::string CHARACTER = "a character no dial string holds";
    const std::string NO_DIAL = "no AT D dial command";
    const std::string NO_DIGIT = "no digit to dial";
    // The case with an embedded NUL is built with an explicit length of 11 (7 + 1 + 3). Without it
    // the string would end at the NUL and leave a plain dial command. The escape character's
    // literal is split so that the digits after it are not read as part of the hex code.
    struct Case {
        std::string text;
        std::string fault;   // empty: safe
    } cases[] = {
        {"ATD0912345678", ""},
        {"atdt 02-2345 6789", ""},
        {"AT D+886912345678", ""},
        {"ATD*99#", ""},
        {"ATDW,0912345678", ""},
        {digits254, ""},
        {digits254 + "1", "longer than 254 characters"},   // with CR LF it would not fit the command buffer
        {"ATD0912345678;", CHARACTER},  // a voice call, and a command could follow
        {"ATD0912;+CMGD=1,4", CHARACTER},
        {"ATD0912345678\rATH", CHARACTER},
        {"ATD0912345678\n", CHARACTER},
        {std::string("ATD0912\0" "345", 11), CHARACTER},
        {"ATD09\x1b" "12", CHARACTER},
        {"ATH", NO_DIAL},
        {"AT+CMGD=1,4", NO_DIAL},
        {"ATD", NO_DIGIT},
        {"ATD,,,", NO_DIGIT},
        {"D0912345678", NO_DIAL},
        {"ATD0912\xE4\xB8\x8A", CHARACTER},
        {"", NO_DIAL},
    };
    // Both functions are asked about every text, so the yes/no verdict and the reason cannot drift
    // apart: a text is safe exactly when its fault is empty.
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeGsmDialCommand(c.text), c.fault.empty()) << c.text.size() << ": " << c.text;
        EXPECT_EQ(GsmDialCommandFault(c.text), c.fault) << c.text.size() << ": " << c.text;
    }
}

TEST(DialString, PhoneNumbers)
{
    EXPECT_TRUE(IsSafePhoneNumber("0912345678"));
    EXPECT_TRUE(IsSafePhoneNumber("9,(02) 2345-6789"));
    // The limit itself is accepted and one digit more is refused.
    EXPECT_TRUE(IsSafePhoneNumber(std::string(PHONE_NUMBER_MAX, '5')));
    EXPECT_FALSE(IsSafePhoneNumber(std::string(PHONE_NUMBER_MAX + 1, '5')));
    EXPECT_FALSE(IsSafePhoneNumber("5551234\rATH"));
    EXPECT_FALSE(IsSafePhoneNumber("5551234;"));
    EXPECT_FALSE(IsSafePhoneNumber("5551234&Z"));
    EXPECT_FALSE(IsSafePhoneNumber(""));
}

} // namespace
