// The receive side as pure bytes: the framed parser, raw append, the transaction's copy and
// the hand-over.

#include "serial/ReceiveState.h"
#include "serial/include/PeloxComm.h"
#include "protocol/ControllerFrame.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using serial::ReceiveState;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// SP_WRITTEN is absent because these tests feed the parser directly and send no request.
constexpr std::uint32_t kParsed = SP_GOT_START | SP_GOT_LEN;

// One stream, cut into chunks, and the parser's state after the last of them. Cases with the same
// bytes and other cuts expect the same result, so chunk borders must not matter.
struct ParseCase {
    const char* name;
    std::vector<std::string> chunks;   // hex, fed one after another
    std::uint32_t status;
    std::string held;                  // hex of what the receive buffer holds
    // Bytes dropped while looking for a start byte: 00 13 FF before the 7E count as 3.
    std::uint64_t noise;
    std::uint16_t following;           // bytes kept after the verdict for the next frame
};

// "7E 04 01 25 DB 01": node 1, poll; XOR = FF ^ 01 ^ 25 = DB, SUM = 01 + 25 + DB = 01.
const std::vector<ParseCase> kParseCases = {
    {"WholeFrame", {"7E 04 01 25 DB 01"}, kParsed | SP_FRAME_OK, "7E 04 01 25 DB 01", 0, 0},
    {"NoiseBeforeStart", {"00 13 FF 7E 04 01 25 DB 01"}, kParsed | SP_FRAME_OK, "7E 04 01 25 DB 01", 3, 0},
    {"NoiseInItsOwnChunk", {"11 22", "33 7E", "04", "01 25 DB 01"}, kParsed | SP_FRAME_OK, "7E 04 01 25 DB 01", 3, 0},
    {"SplitFrame", {"7E", "04 01", "25 DB", "01"}, kParsed | SP_FRAME_OK, "7E 04 01 25 DB 01", 0, 0},
    {"SplitBeforeSum", {"7E 04 01 25 DB", "01"}, kParsed | SP_FRAME_OK, "7E 04 01 25 DB 01", 0, 0},
    {"StartByteInsideBody", {"7E 04 7E 25 A4 47"}, kParsed | SP_FRAME_OK, "7E 04 7E 25 A4 47", 0, 0},
    {"EmptyGoodFrame", {"7E 02 FF FF"}, kParsed | SP_FRAME_OK, "7E 02 FF FF", 0, 0},
    {"BytesAfterFrameSameChunk", {"7E 02 FF FF 7E 02 FF FF AA"}, kParsed | SP_FRAME_OK, "7E 02 FF FF", 0, 5},
    {"BytesAfterFrameLaterChunk", {"7E 02 FF FF", "7E 04 01 25 DB 01"}, kParsed | SP_FRAME_OK, "7E 02 FF FF", 0, 6},
    {"Len0WaitsForNextByte", {"7E 00"}, kParsed, "7E 00", 0, 0},
    {"Len0EndsOnNextByte", {"7E 00", "55"}, kParsed | SP_FRAME_BAD | SP_XOR_ERROR, "7E 00", 0, 1},
    {"Len0NextByteSameChunk", {"7E 00 55 66"}, kParsed | SP_FRAME_BAD | SP_XOR_ERROR, "7E 00", 0, 2},
    {"Len1EndsWithItsByte", {"7E 01 00"}, kParsed | SP_FRAME_BAD | SP_XOR_ERROR, "7E 01 00", 0, 0},
    {"Len1BadSumToo", {"7E 01 05"}, kParsed | SP_FRAME_BAD | SP_XOR_ERROR | SP_SUM_ERROR, "7E 01 05", 0, 0},
    {"BadXorOnly", {"7E 04 01 25 DC 02"}, kParsed | SP_FRAME_BAD | SP_XOR_ERROR, "7E 04 01 25 DC 02", 0, 0},
    {"BadSumOnly", {"7E 04 01 25 DB 02"}, kParsed | SP_FRAME_BAD | SP_SUM_ERROR, "7E 04 01 25 DB 02", 0, 0},
    {"Incomplete", {"7E 05 01"}, kParsed, "7E 05 01", 0, 0},
    {"StartOnly", {"AA 7E"}, SP_GOT_START, "7E", 1, 0},
    {"NoiseOnly", {"01 02 03", "04"}, 0, "", 4, 0},
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTable : public testing::TestWithParam<ParseCase> {};

// The short lengths are the odd ones. After 7E 00 there is no checksum to wait for, so the next
// byte brings the verdict but stays in Following(). With LEN 1 the frame ends on its one byte and
// the XOR error is certain; 00 passes as SUM, 05 does not.
TEST_P(ParseTable, FeedsChunks)
{
    const ParseCase& c = GetParam();
    ReceiveState rx;
    for (const auto& chunk : c.chunks) {
        const auto bytes = FromHex(chunk);
        rx.Feed(bytes.data(), bytes.size());
    }
    EXPECT_EQ(rx.Status(), c.status);
    EXPECT_EQ(ToHex(rx.Data(), rx.Count()), c.held);
    EXPECT_EQ(rx.Stats().noiseBytes, c.noise);
    EXPECT_EQ(rx.Following(), c.following);
}

INSTANTIATE_TEST_SUITE_P(Framed, ParseTable, testing::ValuesIn(kParseCases),
                         [](const testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// Reading Wanted() bytes at a time never takes a byte past the frame: the read that brings
// the last byte of the frame is the one that ends it.
TEST(ReceiveState, WantedStopsExactlyAtTheFrameEnd)
{
    for (const char* frame : {"7E 04 01 25 DB 01", "7E 02 FF FF", "7E 00 55", "7E 01 00"}) {
        // Two noise bytes lead and a complete frame trails, so a read that asks for too much has
        // something to take.
        const auto stream = FromHex(std::string("00 11 ") + frame + " 7E 02 FF FF");
        ReceiveState rx;
        std::size_t used = 0;
        while (!(rx.Status() & (SP_FRAME_OK | SP_FRAME_BAD)) && used < stream.size()) {
            // Wanted() must be at least 1 until there is a verdict, or this loop would not
            // advance.
            const std::size_t n = std::min(rx.Wanted(), stream.size() - used);
            rx.Feed(stream.data() + used, n);
            used += n;
        }
        // For 7E 00 55 this is 2 + 3 = 5: the byte after LEN 0 has to be read for the verdict,
        // though it is not part of the frame held.
        EXPECT_EQ(used, 2 + FromHex(frame).size()) << frame;
    }
}

// Random streams cut into random chunks: whatever the parser holds is the stream from its
// first 0x7E on, and its verdict agrees with the frame code's own check.
TEST(ReceiveState, RandomStreamsAgreeWithTheFrameCheck)
{
    // The fixed seed gives the same streams on each run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(1101);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xFF); };
    int verdicts = 0, good = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> stream;
        // Up to three leading bytes, which may themselves be 7E. The true start is therefore
        // searched for below and not taken from how the stream was built.
        for (int i = static_cast<int>(rng() % 4); i > 0; --i) stream.push_back(byte());
        stream.push_back(0x7E);
        // A third of the rounds draw LEN from 0 to 3, which an even draw over 256 values would
        // seldom reach.
        const std::size_t len = rng() % 3 == 0 ? rng() % 4 : rng() % 256;
        std::vector<std::uint8_t> body(len >= 2 ? len - 2 : 0);
        for (auto& b : body) b = byte();
        const FrameChecksums c = ComputeChecksums(body.data(), body.size());
        stream.push_back(static_cast<std::uint8_t>(len));
        stream.insert(stream.end(), body.begin(), body.end());
        if (len >= 2) {
            // Each checksum is right on purpose three times in four, so good frames, single errors
            // and double errors all occur.
            stream.push_back(rng() % 4 ? c.xorByte : byte());
            stream.push_back(rng() % 4 ? c.sum : byte());
        }
        // In a third of the rounds the tail is cut at random. At most size - 1 bytes go, so one
        // byte is left at least.
        const std::size_t cut = stream.size() - (rng() % 3 == 0 ? rng() % stream.size() : 0);
        stream.resize(cut);
        for (int i = static_cast<int>(rng() % 3); i > 0; --i) stream.push_back(byte());

        ReceiveState rx;
        for (std::size_t at = 0; at < stream.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 8, stream.size() - at);
            rx.Feed(stream.data() + at, n);
            at += n;
        }
        // If the cut took the 7E away and none is left, start is end(), from equals the stream
        // size, and Count() has to be 0.
        const auto start = std::find(stream.begin(), stream.end(), 0x7E);
        const std::size_t from = static_cast<std::size_t>(start - stream.begin());
        ASSERT_LE(rx.Count(), stream.size() - from);
        ASSERT_TRUE(std::equal(rx.Data(), rx.Data() + rx.Count(), start));
        const std::uint32_t st = rx.Status();
        const bool ok = st & SP_FRAME_OK, bad = st & SP_FRAME_BAD;
        ASSERT_FALSE(ok && bad);
        // No verdict is a valid outcome for a stream that ends inside a frame; the prefix checks
        // above have still been made.
        if (!ok && !bad) continue;
        ++verdicts;
        const std::size_t heldLen = rx.Data()[1];
        // LEN 0 holds just 7E 00, since the byte that ended it is kept for the next frame;
        // otherwise start and LEN add two, so LEN 4 holds 6.
        ASSERT_EQ(rx.Count(), heldLen == 0 ? 2u : heldLen + 2);
        ASSERT_EQ(ok, CheckFramePrefix(rx.Data(), rx.Count()) == FrameCheck::Good) << round;
        good += ok;
    }
    // Without these floors the test would also pass if the parser never came to a verdict.
    EXPECT_GT(verdicts, 1000);
    EXPECT_GT(good, 300);
}

TEST(ReceiveState, TransactionCopyHandsOverBadFramesWithTheirBits)
{
    ReceiveState rx;
    std::uint8_t reply[SP_MAX_FRAMED_REPLY] = {};
    const auto partial = FromHex("7E 05 01");
    rx.Feed(partial.data(), partial.size());
    EXPECT_EQ(rx.TakeReply(reply), 0) << "no verdict yet";

    // Without the reset the open frame with LEN 5 would still want four bytes and swallow 7E 04 01
    // 25 of the next one.
    rx.Reset();
    const auto bad = FromHex("7E 04 01 25 DC 02");
    rx.Feed(bad.data(), bad.size());
    ASSERT_EQ(rx.TakeReply(reply), 6);
    EXPECT_EQ(ToHex(reply, 6), "7E 04 01 25 DC 02");
    // Taking the reply empties the buffer but leaves the status, so a caller can read the error
    // bits afterwards.
    EXPECT_EQ(rx.Status() & (SP_FRAME_BAD | SP_XOR_ERROR), SP_FRAME_BAD | SP_XOR_ERROR);
    EXPECT_EQ(rx.Count(), 0);
}

TEST(ReceiveState, RawBytesAreKeptUpToTheHoldLimitWithoutWrapping)
{
    ReceiveState rx;
    std::vector<std::uint8_t> in(3000);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 7);
    rx.AppendRaw(in.data(), 1000);
    // Together the appends bring 3000 bytes. What exceeds the limit is counted and dropped, and
    // the bytes already held stay as they are.
    rx.AppendRaw(in.data() + 1000, 2000);
    EXPECT_EQ(rx.Status(), SP_FRAME_OK);
    EXPECT_EQ(rx.Count(), SP_MAX_RAW_REPLY);
    EXPECT_EQ(rx.Stats().overflowBytes, 3000u - SP_MAX_RAW_REPLY);

    std::vector<std::uint8_t> out(70000, 0xEE);
    // The vector is larger than the capacity passed in, so a copy that ran too far would hit the
    // EE filling and not foreign memory.
    EXPECT_EQ(rx.HandOver(out.data(), 65535), SP_MAX_RAW_REPLY);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + SP_MAX_RAW_REPLY, in.begin())) << "the first bytes, in order";
    EXPECT_EQ(out[SP_MAX_RAW_REPLY], 0xEE) << "nothing copied past what was held";
}

TEST(ReceiveState, HandOverCopiesAtMostTheCapacityAndTellsWhatWasHeld)
{
    ReceiveState rx;
    std::vector<std::uint8_t> in(600);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i);
    rx.AppendRaw(in.data(), in.size());

    std::vector<std::uint8_t> out(1024, 0xEE);
    // The return value is the number held, 600, although 512 were copied; the EE at index 512
    // shows where the copy stopped.
    EXPECT_EQ(rx.HandOver(out.data(), 512), 600);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 512, in.begin()));
    EXPECT_EQ(out[512], 0xEE);
    EXPECT_EQ(rx.Count(), 0) << "the other 88 bytes are gone";
    EXPECT_EQ(rx.Status(), 0u);

    // A capacity above what is held copies what is held only.
    rx.AppendRaw(in.data(), 10);
    // The first hand-over wrote over the filling, so it is renewed before index 10 can serve as a
    // marker.
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_EQ(rx.HandOver(out.data(), 4096), 10);
    EXPECT_EQ(out[10], 0xEE);
}

TEST(ReceiveState, FramesAfterAVerdictComeOutOneHandOverAtATimeAndAResetDropsThem)
{
    ReceiveState rx;
    const auto line = FromHex("7E 02 FF FF 00 7E 04 01 25 DB 01 7E 00 55 7E 04");
    // The cut falls before the last FF, so the second feed brings the first verdict and all that
    // follows it at once.
    rx.Feed(line.data(), 3);
    rx.Feed(line.data() + 3, line.size() - 3);
    std::uint8_t out[16];
    // Handing over a frame makes the parser go through the bytes kept behind it: it skips 00 as
    // noise and completes 7E 04 01 25 DB 01.
    ASSERT_EQ(rx.HandOver(out, sizeof out), 4);
    EXPECT_EQ(ToHex(out, 4), "7E 02 FF FF");
    EXPECT_EQ(rx.Status(), kParsed | SP_FRAME_OK) << "the next frame is parsed at once";
    ASSERT_EQ(rx.HandOver(out, sizeof out), 6);
    EXPECT_EQ(ToHex(out, 6), "7E 04 01 25 DB 01");
    EXPECT_EQ(rx.Status(), kParsed | SP_FRAME_BAD | SP_XOR_ERROR) << "LEN 0 ends with the byte after it";
    ASSERT_EQ(rx.HandOver(out, sizeof out), 2);
    EXPECT_EQ(rx.Status(), kParsed) << "55 is noise, 7E 04 a frame still coming";
    // The two are the 00 between the first frames and the 55, which first ended the LEN 0 frame
    // and was then parsed again.
    EXPECT_EQ(rx.Stats().noiseBytes, 2u);
    const auto rest = FromHex("01 25 DB 01 7E 02");
    rx.Feed(rest.data(), rest.size());
    // The first four bytes complete the frame begun by 7E 04; the 7E 02 after it waits behind the
    // new verdict.
    EXPECT_EQ(rx.Following(), 2);

    // Reset drops both the finished frame and the two waiting bytes, so an old frame cannot pass
    // for the reply to a new request.
    rx.Reset();
    EXPECT_EQ(rx.Following(), 0);
    EXPECT_EQ(rx.HandOver(out, sizeof out), 0) << "a transaction starts afresh";
}

TEST(ReceiveState, EmptyHandOverChangesNothingAndAFullOneRestartsTheParser)
{
    ReceiveState rx;
    rx.SetBits(SP_WRITTEN | SP_NO_REPLY);
    std::uint8_t out[16];
    // With nothing held the status must survive, or a poll would wipe the outcome of the last
    // transaction.
    EXPECT_EQ(rx.HandOver(out, sizeof out), 0);
    EXPECT_EQ(rx.Status(), SP_WRITTEN | SP_NO_REPLY);

    // A frame cut off by a hand-over is gone; the next 0x7E starts a new one.
    const auto head = FromHex("7E 04 01");
    rx.Feed(head.data(), head.size());
    // Unlike TakeReply(), a hand-over needs no verdict and gives out a partial frame. The
    // remaining 25 DB 01 then counts as noise.
    EXPECT_EQ(rx.HandOver(out, sizeof out), 3);
    const auto next = FromHex("25 DB 01 7E 02 FF FF");
    rx.Feed(next.data(), next.size());
    EXPECT_EQ(rx.Status(), kParsed | SP_FRAME_OK);
    EXPECT_EQ(ToHex(rx.Data(), rx.Count()), "7E 02 FF FF");
}

} // namespace
