// The framed request exactly as it goes on the line.

#include "serial/RequestFrame.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <vector>

using serial::BuildRequestFrame;
using testsupport::FromHex;
using testsupport::ToHex;

// XOR starts at FF and SUM includes the XOR byte, so an empty body gives FF for both, and LEN 2
// counts just these two.
TEST(RequestFrame, GoldenFrames)
{
    std::uint8_t out[300];
    EXPECT_EQ(BuildRequestFrame(nullptr, 0, out, sizeof out), 4u);
    EXPECT_EQ(ToHex(out, 4), "7E 02 FF FF");

    const auto poll = FromHex("01 25");
    ASSERT_EQ(BuildRequestFrame(poll.data(), poll.size(), out, sizeof out), 6u);
    EXPECT_EQ(ToHex(out, 6), "7E 04 01 25 DB 01") << "no 0x00 after SUM";
}

TEST(RequestFrame, TwoHundredFiftyBytesFitTwoHundredFiftyOneDoNot)
{
    std::vector<std::uint8_t> body(251);
    // The checksums are worked out here by hand, so the test does not lean on the code that builds
    // the frame.
    std::uint8_t x = 0xFF, s = 0;
    for (std::size_t i = 0; i < 250; ++i) {
        body[i] = static_cast<std::uint8_t>(i + 3);
        x ^= body[i];
        s = static_cast<std::uint8_t>(s + body[i]);
    }
    s = static_cast<std::uint8_t>(s + x);
    std::uint8_t out[300];
    // 250 body bytes plus 7E, LEN, XOR and SUM make 254.
    ASSERT_EQ(BuildRequestFrame(body.data(), 250, out, sizeof out), 254u);
    EXPECT_EQ(out[0], 0x7E);
    EXPECT_EQ(out[1], 252);
    EXPECT_TRUE(std::equal(body.begin(), body.begin() + 250, out + 2));
    EXPECT_EQ(out[252], x);
    EXPECT_EQ(out[253], s);

    // A frame of 255 bytes would fit the 300-byte buffer, so the refusal comes from the body limit
    // and not from lack of room.
    EXPECT_EQ(BuildRequestFrame(body.data(), 251, out, sizeof out), 0u);
}
