// What may reach a modem as a dial command.

#include "server/dialup/DialString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DialString, GsmDialCommands)
{
    const std::string digits254 = "ATD" + std::string(GSM_DIAL_TEXT_MAX - 3, '1');
    struct Case {
        std::string text;
        bool safe;
    } cases[] = {
        {"ATD0912345678", true},
        {"atdt 02-2345 6789", true},
        {"AT D+886912345678", true},
        {"ATD*99#", true},
        {"ATDW,0912345678", true},
        {digits254, true},
        {digits254 + "1", false},   // with CR LF it would not fit the command buffer
        {"ATD0912345678;", false},  // a voice call, and a command could follow
        {"ATD0912;+CMGD=1,4", false},
        {"ATD0912345678\rATH", false},
        {"ATD0912345678\n", false},
        {std::string("ATD0912\0" "345", 11), false},
        {"ATD09\x1b" "12", false},
        {"ATH", false},
        {"AT+CMGD=1,4", false},
        {"ATD", false},
        {"ATD,,,", false},   // no digit
        {"D0912345678", false},
        {"ATD0912\xE4\xB8\x8A", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeGsmDialCommand(c.text), c.safe) << c.text.size() << ": " << c.text;
}

TEST(DialString, PhoneNumbers)
{
    EXPECT_TRUE(IsSafePhoneNumber("0912345678"));
    EXPECT_TRUE(IsSafePhoneNumber("9,(02) 2345-6789"));
    EXPECT_TRUE(IsSafePhoneNumber(std::string(PHONE_NUMBER_MAX, '5')));
    EXPECT_FALSE(IsSafePhoneNumber(std::string(PHONE_NUMBER_MAX + 1, '5')));
    EXPECT_FALSE(IsSafePhoneNumber("5551234\rATH"));
    EXPECT_FALSE(IsSafePhoneNumber("5551234;"));
    EXPECT_FALSE(IsSafePhoneNumber("5551234&Z"));
    EXPECT_FALSE(IsSafePhoneNumber(""));
}

} // namespace
