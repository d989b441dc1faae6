/*
 * Checks the bytes exchanged with controllers, from building a request to picking a reply out of a
 * stream. MakeRequest and MakeRelayedRequest lay out a length byte and a body, EncodeFrame puts a
 * start byte, LEN and two checksums around a body, and the check functions and FrameAssembler take
 * such frames apart again. ControllerReply reads a reply that begins at its LEN byte, without the
 * start byte. In a frame, LEN counts the body and both checksums, so a whole frame is LEN + 2
 * bytes long, and a trailing 00 may follow outside that count.
 */
#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/ControllerRequest.h"
#include "protocol/FrameAssembler.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// The buffer has one byte beyond the largest frame for the trailer. When the encoder refuses and
// returns 0, the result has no bytes in it, so a comparison with expected bytes fails.
std::string Encode(const std::string& bodyHex, bool trailer)
{
    auto body = FromHex(bodyHex);
    std::uint8_t out[FRAME_MAX_BYTES + 1];
    const std::size_t n = EncodeFrame(body.data(), body.size(), out, sizeof out, trailer);
    return ToHex(out, n);
}

// Rewrites XOR and SUM so a broken-frame case differs from a good one in one field only.
std::vector<std::uint8_t> Repair(std::vector<std::uint8_t> f)
{
    // The body starts at position 2 and has LEN - 2 bytes, so the XOR sits at position LEN and the
    // SUM right after it. With LEN 7 the body is at 2 to 6, XOR at 7 and SUM at 8. LEN must be at
    // least 2, or the subtraction wraps.
    const std::size_t len = f[1];
    const FrameChecksums c = ComputeChecksums(f.data() + 2, len - 2);
    f[len] = c.xorByte;
    f[len + 1] = c.sum;
    return f;
}

} // namespace

// The XOR starts from FF and the SUM adds the body and the XOR, keeping the low byte. For 01 25:
// FF ^ 01 ^ 25 = DB, and 01 + 25 + DB = 101, so SUM is 01. An empty body leaves FF in both.
TEST(ControllerFrame, GoldenRequests)
{
    // The poll of node 1, with the engine's trailer.
    EXPECT_EQ(Encode("01 25", true), "7E 04 01 25 DB 01 00");
    // DID 5, CTL 0x37, "DEL".
    EXPECT_EQ(Encode("05 37 44 45 4C", false), "7E 07 05 37 44 45 4C 80 91");
    // No body at all: the serial library frames an empty request this way.
    EXPECT_EQ(Encode("", false), "7E 02 FF FF");
}

TEST(ControllerFrame, LengthLimits)
{
    std::vector<std::uint8_t> body(FRAME_MAX_BODY, 0x11);
    std::uint8_t out[FRAME_MAX_BYTES + 1];
    // The five extra bytes are start, LEN, XOR, SUM and trailer. LEN is the body plus 2, so 255 in
    // that byte means a body of 253.
    EXPECT_EQ(EncodeFrame(body.data(), body.size(), out, sizeof out, true), FRAME_MAX_BODY + 5);
    EXPECT_EQ(out[1], 255);
    body.push_back(0x11);
    // A body of 254 would need LEN 256, which does not fit in one byte. The encoder returns 0
    // instead.
    EXPECT_EQ(EncodeFrame(body.data(), body.size(), out, sizeof out, true), 0u) << "LEN would wrap";
    std::uint8_t small[5];
    EXPECT_EQ(EncodeFrame(body.data(), 2, small, sizeof small, true), 0u) << "6 + trailer do not fit 5";
}

TEST(ControllerFrame, EncodesInPlace)
{
    // The engine puts the payload at position 2 of its transmit buffer and frames around it.
    std::uint8_t buf[16] = {0, 0, 0x05, 0x37, 'D', 'E', 'L'};
    // Source and target overlap, but the body already lies where the frame wants it. The encoder
    // may only write around it: two bytes in front, and XOR, SUM and trailer behind.
    ASSERT_EQ(EncodeFrame(buf + 2, 5, buf, sizeof buf, true), 10u);
    EXPECT_EQ(ToHex(buf, 10), "7E 07 05 37 44 45 4C 80 91 00");
}

TEST(ControllerFrame, Checks)
{
    const auto good = FromHex("7E 07 05 37 44 45 4C 80 91");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        FrameCheck exact;
    };
    auto badXor = good;
    // One flipped bit in one checksum byte leaves the body and the other checksum as they were, so
    // each case points to a single result.
    badXor[7] ^= 1;
    auto badSum = good;
    badSum[8] ^= 1;
    auto longer = good;
    longer.push_back(0x00);
    auto noStart = Repair(good);
    // The checksums cover the body only, so they still match after the start byte is changed.
    noStart[0] = 0x7F;
    // LEN must be at least 2 to hold the two checksums, which makes 0 and 1 bad lengths and 2 an
    // empty but good frame. The exact check also wants LEN + 2 bytes: for LEN 7 that is 9, so 10
    // is Long and 8 is Short.
    const std::vector<Case> cases = {
        {"good", good, FrameCheck::Good},
        {"xor wrong, sum right", badXor, FrameCheck::BadXor},
        {"sum wrong, xor right", badSum, FrameCheck::BadSum},
        {"one byte more than LEN + 2", longer, FrameCheck::Long},
        {"one byte short", {good.begin(), good.end() - 1}, FrameCheck::Short},
        {"no start", noStart, FrameCheck::NoStart},
        {"LEN 1", FromHex("7E 01 FF"), FrameCheck::BadLength},
        {"LEN 0", FromHex("7E 00"), FrameCheck::BadLength},
        {"empty good frame", FromHex("7E 02 FF FF"), FrameCheck::Good},
        {"nothing", {}, FrameCheck::NoStart},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFrameExact(c.bytes.data(), c.bytes.size()), c.exact) << c.name;
    }
    EXPECT_EQ(CheckFramePrefix(longer.data(), longer.size()), FrameCheck::Good) << "prefix ignores the tail";
    // A checksum that is right for the wrong bytes: XOR fixed up, SUM stale.
    auto swapped = good;
    swapped[4] = 'X';
    // With X in place of D the XOR becomes 9C and the matching SUM would be C1, but the frame
    // still has 91.
    swapped[7] = ComputeChecksums(swapped.data() + 2, 5).xorByte;
    EXPECT_EQ(CheckFrameExact(swapped.data(), swapped.size()), FrameCheck::BadSum);
}

TEST(ControllerRequest, DirectAndRelayedForms)
{
    std::uint8_t req[REQUEST_BUFFER_SIZE];
    const std::uint8_t del[] = {'D', 'E', 'L'};
    // The first byte counts what follows it: DID, command and three data bytes make 5, and the
    // return value of 6 includes the count itself.
    ASSERT_EQ(MakeRequest(req, sizeof req, 5, CMD_DELETE_EVENT, del, 3), 6u);
    EXPECT_EQ(ToHex(req, 6), "05 05 37 44 45 4C");
    ASSERT_EQ(MakeRequest(req, sizeof req, 1, CMD_POLL_EVENT, nullptr, 0), 3u);
    EXPECT_EQ(ToHex(req, 3), "02 01 25");

    // The relayed poll of reader 7 behind network controller 2.
    ASSERT_EQ(MakeRelayedRequest(req, sizeof req, 2, 7, CMD_POLL_EVENT, nullptr, 0), 6u);
    // The outer count 05 covers everything after it. The inner 02 counts only what is meant for
    // the reader, its number 07 and the command 25.
    EXPECT_EQ(ToHex(req, 6), "05 02 47 02 07 25");

    std::vector<std::uint8_t> big(RELAY_MAX_DATA + 1);
    EXPECT_EQ(MakeRelayedRequest(req, sizeof req, 2, 7, 0x12, big.data(), big.size()), 0u);
    // The largest relayed request fills a frame body exactly: 253 bytes after the count byte, 254
    // with it. One data byte more is refused with 0.
    EXPECT_EQ(MakeRelayedRequest(req, sizeof req, 2, 7, 0x12, big.data(), RELAY_MAX_DATA), 254u);
    EXPECT_EQ(req[0], FRAME_MAX_BODY);
    // 252 data bytes with DID and command make 254, one more than a frame body can hold.
    EXPECT_EQ(MakeRequest(req, sizeof req, 1, 0x12, big.data(), FRAME_MAX_BODY - 1), 0u);
}

TEST(ControllerRequest, ReplyLayouts)
{
    // Direct: LEN 6 (DID, code, 2 data bytes, XOR, SUM).
    const auto direct = FromHex("06 01 03 AA BB");
    ControllerReply d(direct.data(), direct.size(), false);
    ASSERT_TRUE(d.Present());
    EXPECT_EQ(d.Did(), 1);
    EXPECT_EQ(d.Code(), RSP_DATA);
    // LEN still counts the two checksums although they are no longer in the buffer: 6 less DID,
    // code, XOR and SUM leaves 2.
    EXPECT_EQ(d.DataLength(), 2u);
    EXPECT_EQ(d.DataAt(1), 0xBB);
    EXPECT_EQ(d.DataAt(2), 0) << "past the end reads as 0";

    // Relayed: the inner LEN comes first, so the code is at position 3.
    const auto relayed = FromHex("07 06 09 03 AA BB");
    ControllerReply r(relayed.data(), relayed.size(), true);
    ASSERT_TRUE(r.Present());
    EXPECT_EQ(r.Code(), RSP_DATA);
    EXPECT_EQ(r.Did(), 9);
    EXPECT_EQ(r.DataLength(), 2u);
    // Read as a direct reply, the same bytes have their code at position 2, which holds 09 here.
    // The caller has to know which form it asked for.
    EXPECT_FALSE(ControllerReply(relayed.data(), relayed.size(), false).Is(RSP_ERROR));

    const auto none = FromHex("00");
    EXPECT_FALSE(ControllerReply(none.data(), none.size(), false).Present());
    // LEN 10 is hexadecimal for 16, while only two bytes follow it.
    const auto truncated = FromHex("10 01 03");
    EXPECT_FALSE(ControllerReply(truncated.data(), truncated.size(), false).Present())
        << "LEN claims more bytes than the buffer holds";
}

TEST(FrameAssembler, GathersFramesFromAStream)
{
    // Noise, a request with the engine's trailer, then a frame split over two feeds.
    const auto stream = FromHex("00 13 7E 04 01 25 DB 01 00 7E 07 05 37");
    const auto rest = FromHex("44 45 4C 80 91");
    FrameAssembler a;
    // Feed stops at the first whole frame and returns how many bytes it took. The caller reads the
    // frame and then passes on the rest from that offset, as done below.
    std::size_t used = a.Feed(stream.data(), stream.size());
    ASSERT_TRUE(a.Ready());
    EXPECT_EQ(ToHex(a.Frame(), a.FrameSize()), "7E 04 01 25 DB 01");
    used += a.Feed(stream.data() + used, stream.size() - used);
    EXPECT_FALSE(a.Ready());
    // The second frame breaks off after four bytes. The assembler keeps them, so the next feed
    // continues in the middle of the frame.
    EXPECT_TRUE(a.InFrame());
    a.Feed(rest.data(), rest.size());
    ASSERT_TRUE(a.Ready());
    EXPECT_EQ(ToHex(a.Frame(), a.FrameSize()), "7E 07 05 37 44 45 4C 80 91");
    EXPECT_EQ(a.Stats().noiseBytes, 3u) << "two leading bytes and the trailer";
    EXPECT_EQ(a.Stats().good, 2u);
}

TEST(FrameAssembler, DropsBadFrames)
{
    const auto bad = FromHex("7E 01 7E 04 01 25 DB 02 7E 04 01 25 DB 01");
    FrameAssembler a;
    // A single feed runs past both bad frames and stops at the good one. The first has LEN 1, too
    // small for the checksums, and the second ends in 02 where the SUM should be 01.
    a.Feed(bad.data(), bad.size());
    ASSERT_TRUE(a.Ready());
    EXPECT_EQ(ToHex(a.Frame(), a.FrameSize()), "7E 04 01 25 DB 01");
    EXPECT_EQ(a.Stats().badLength, 1u);
    EXPECT_EQ(a.Stats().badChecksum, 1u);
}
