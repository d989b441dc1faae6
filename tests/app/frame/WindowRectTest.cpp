// The window rectangle of the profile: parsed, written back, and the malformed ones refused.

#include "server/app/frame/WindowRect.h"

#include <gtest/gtest.h>
#include <string>

TEST(WindowRect, ParseAndRoundTrip)
{
    EXPECT_EQ(ParseWindowRect("0010 0010 0810 0610"), (WindowRect{10, 10, 810, 610}));
    EXPECT_EQ(ParseWindowRect("0010 0010 0810 0610")->Width(), 800);
    EXPECT_EQ(ParseWindowRect("0010 0010 0810 0610")->Height(), 600);
    // Numbers wider than four characters and negative ones come back as they were.
    for (const WindowRect r : {WindowRect{-1000, -20, 1200, 900}, WindowRect{2560, 0, 12800, 1440},
                               WindowRect{0, 0, 1, 1}, WindowRect{-5, -5, -1, -1}}) {
        const std::string text = FormatWindowRect(r);
        EXPECT_EQ(ParseWindowRect(text), r) << text;
    }
    EXPECT_EQ(FormatWindowRect({-1000, 5, 800, 600}), "-1000 0005 0800 0600");
    for (const char* bad : {"", "0010 0010 0810", "0010 0010 0810 0610 0001", "a 1 2 3", "10,10,20,20",
                            "0010 0010 0005 0610", "0010 0010 0810 0010", "99999999999 0 1 1", "1 2 3 4x"}) {
        EXPECT_FALSE(ParseWindowRect(bad)) << bad;
    }
}
