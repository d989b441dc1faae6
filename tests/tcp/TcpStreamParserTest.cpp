// Gathering a reply frame from TCP pieces.

#include "server/tcp/TcpStreamParser.h"
#include "tests/tcp/TcpTestRig.h"

#include <gtest/gtest.h>

using tcptest::Concat;
using tcptest::Reply;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// Feeds byte sequences to a TcpStreamParser in chosen pieces, then checks its flags, its counters
// and the buffer the caller supplied. Fed does the cutting and keeps parser and buffer together,
// so a test can go on feeding where the constructor stopped. Good frames come from the rig's
// encoder; faulty ones are altered copies or bytes written out by hand.
constexpr std::uint32_t GOOD = TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_GOOD;
constexpr std::uint32_t BAD = TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_BAD;

// Cuts must ascend and stay within the input: a piece is cut - from bytes long, and that unsigned
// difference would wrap. The buffer starts as zeros, so places the parser never wrote read as 00.
struct Fed {
    std::array<std::uint8_t, TCP_PARSE_MIN_BUFFER + 8> rx{};
    TcpStreamParser parser;
    // Feeds `bytes` cut after each position in `cuts`.
    Fed(const std::vector<std::uint8_t>& bytes, std::vector<std::size_t> cuts = {})
    {
        cuts.push_back(bytes.size());
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            parser.Feed(bytes.data() + from, cut - from, rx.data(), rx.size());
            from = cut;
        }
    }
};

TEST(TcpStreamParser, AFrameSplitAnywhereIsGatheredWhole)
{
    const auto frame = Reply("01 03 11 22 33 44");
    // Six body bytes make a 10-byte frame, so the cuts 1 to 9 plus the final one at 10 give ten
    // one-byte feeds.
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"one piece", {}},
        {"start byte alone, then LEN and part of the data, then the rest", {1, 5}},
        {"cut before LEN", {1}},
        {"cut after LEN", {2}},
        {"cut before SUM", {frame.size() - 1}},
        {"byte by byte", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        Fed f(frame, c.cuts);
        EXPECT_EQ(f.parser.Flags(), GOOD) << c.name;
        EXPECT_EQ(ToHex(f.rx.data(), frame.size()), ToHex(frame)) << c.name;
        EXPECT_EQ(f.parser.Count(), frame.size()) << c.name;
        EXPECT_EQ(f.parser.Remaining(), 0u) << c.name;
    }
}

TEST(TcpStreamParser, BytesBeforeTheStartAndAfterTheFrameAreDropped)
{
    const auto frame = Reply("01 01");
    Fed f(Concat({FromHex("00 FF 12 04"), frame, FromHex("7E 04 02 01 FC 03 55")}));
    EXPECT_EQ(f.parser.Flags(), GOOD);
    // The frame fills 6 of the 8 bytes compared; the two zeros show that the second start byte in
    // the same piece stored nothing.
    EXPECT_EQ(ToHex(f.rx.data(), 8), ToHex(frame) + " 00 00");

    Fed junkOnly(FromHex("00 01 02 03"));
    EXPECT_EQ(junkOnly.parser.Flags(), 0u);
    EXPECT_EQ(junkOnly.parser.Count(), 0u);
}

TEST(TcpStreamParser, ChecksumAndLengthFaultsEndAsBadFrames)
{
    auto badXor = Reply("01 01 AA");
    // XOR is the last byte but one and SUM the last. One flipped bit in either makes the frame
    // bad, but only once all of it is stored.
    badXor[badXor.size() - 2] ^= 0x01;
    auto badSum = Reply("01 01 AA");
    badSum.back() ^= 0x01;
    // LEN counts the XOR and SUM bytes too, so 0 or 1 is impossible and ends the frame with just
    // the start byte and LEN stored.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t count;   // bytes stored when the frame ended
    } cases[] = {
        {"bad XOR", badXor, badXor.size()},
        {"bad SUM", badSum, badSum.size()},
        {"LEN 0", FromHex("7E 00 01 01 FE 00"), 2},
        {"LEN 1", FromHex("7E 01 01 01 FE 00"), 2},
    };
    for (const auto& c : cases) {
        Fed f(c.bytes);
        EXPECT_EQ(f.parser.Flags(), BAD) << c.name;
        EXPECT_EQ(f.parser.Count(), c.count) << c.name;
        // A complete frame takes nothing more until it is reset.
        f.parser.Feed(Reply("01 01").data(), 6, f.rx.data(), f.rx.size());
        EXPECT_EQ(f.parser.Flags(), BAD) << c.name;
    }
}

TEST(TcpStreamParser, TheLongestFrameFitsAndResetStartsAnew)
{
    // 2 + 251 = 253 body bytes; with the two check bytes LEN is 255, the most one byte holds, and
    // the whole frame is 257.
    std::string body = "01 03";
    for (int i = 0; i < 251; ++i) body += " 5A";
    const auto frame = Reply(body);
    ASSERT_EQ(frame.size(), 257u);
    Fed f(frame, {100, 200});
    EXPECT_EQ(f.parser.Flags(), GOOD);
    EXPECT_EQ(f.rx[1], 0xFF);
    EXPECT_EQ(ToHex(f.rx.data(), frame.size()), ToHex(frame));

    f.parser.Reset();
    EXPECT_EQ(f.parser.Flags(), 0u);
    const auto next = Reply("02 01");
    f.parser.Feed(next.data(), next.size(), f.rx.data(), f.rx.size());
    EXPECT_EQ(f.parser.Flags(), GOOD);
    EXPECT_EQ(ToHex(f.rx.data(), next.size()), ToHex(next));

    // A buffer too small for the longest frame is never written.
    TcpStreamParser p;
    // The 6-byte frame would fit in 16 bytes, yet it is refused: the buffer's size is what counts,
    // not the length of the frame that arrives.
    std::array<std::uint8_t, 16> small{};
    p.Feed(next.data(), next.size(), small.data(), small.size());
    EXPECT_EQ(p.Flags(), 0u);
    EXPECT_EQ(small[0], 0);
}

} // namespace
