// The TCP/IP road against a scripted server: bytes no honest device sends, late replies and
// malformed relay requests.

#include "protocol/NetworkForm.h"
#include "tests/tcp/ScriptedTcpServer.h"
#include "tests/tcp/TcpTestRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tcptest::Concat;
using tcptest::Exchange;
using tcptest::Reply;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// The link is declared after the server and so goes first, closing its side while the server still
// runs.
class TcpLinkScriptedTest : public ::testing::Test {
protected:
    tcptest::KitScope kit;
    ScriptedTcpServer server;
    std::shared_ptr<tcptest::RecordingSocketLog> log = std::make_shared<tcptest::RecordingSocketLog>();
    // Short socket time-outs, so that "no reply" comes after a second.
    TcpLink link{TcpLink::Parts{nullptr, log, nullptr, {TCP_CONNECT_TIMEOUT, std::chrono::seconds(1), 1000ms}}};
};

TEST_F(TcpLinkScriptedTest, JunkAroundTheFrameIsDropped)
{
    const auto frame = Reply("01 03 11 22");
    // Three junk bytes come before the good frame, and after it the start of another: 7E 06
    // announces more bytes than follow. A parser that held on to this start would swallow the next
    // reply.
    server.Add({0ms, {Concat({FromHex("00 13 FF"), frame, FromHex("7E 06 01 03")})}});
    Exchange ex(link, server.Port(), "01 25");
    ASSERT_EQ(ex.result, 1);
    // Two bytes more than the frame are compared; they must still be 00, which shows that the
    // trailing junk did not reach the caller's buffer.
    EXPECT_EQ(ex.Rx(frame.size() + 2), ToHex(frame) + " 00 00");

    // What was left on the connection does not disturb the next exchange.
    server.Add({0ms, {Reply("01 01")}});
    Exchange next(link, server.Port(), "01 25");
    EXPECT_EQ(next.result, 1);
    EXPECT_EQ(next.Rx(6), ToHex(Reply("01 01")));
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(TcpLinkScriptedTest, ALateReplyNeverAnswersTheNextRequest)
{
    // The reply leaves after 1500 ms, later than the 1000 ms the link waits, so it arrives on the
    // kept connection when nobody is waiting for it.
    server.Add({1500ms, {Reply("01 03 AA")}});
    EXPECT_EQ(Exchange(link, server.Port(), "01 25").result, 0);
    EXPECT_TRUE(link.Connected());   // no reply is no reason to close
    // Makes sure the late bytes were sent before the second request goes out; without the wait the
    // test could pass with nothing stale on the connection.
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.StepsDone() == 1; }, 5s));

    server.Add({0ms, {Reply("01 03 BB")}});
    Exchange second(link, server.Port(), "01 26");
    ASSERT_EQ(second.result, 1);
    // The last data byte tells the replies apart: AA belongs to the first request, BB to the
    // second.
    EXPECT_EQ(second.Rx(7), ToHex(Reply("01 03 BB")));
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_TRUE(log->Steps().empty());
}

TEST_F(TcpLinkScriptedTest, APeerTricklingBytesHoldsTheExchangeNoLongerThanItsLimit)
{
    ScriptStep trickle;
    // Twenty pieces have 19 gaps of 300 ms, 5.7 s in all and so more than the 5 s allowed below.
    // Each gap is shorter than the one-second socket time-out, so only a limit on the whole
    // exchange can end it in time.
    trickle.pieces.assign(20, FromHex("00"));
    trickle.gap = 300ms;
    server.Add(trickle);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(link, server.Port(), "01 25").result, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(server.StepsDone(), 0);   // ended by the limit, not by the peer
    EXPECT_TRUE(link.Connected());
}

TEST_F(TcpLinkScriptedTest, WouldBlockWaitsAndReadsAgain)
{
    auto faulty = std::make_shared<tcptest::FaultyKit>();
    auto sleeper = std::make_shared<tcptest::RecordingSleeper>();
    TcpLink waiting{TcpLink::Parts{faulty, log, sleeper, {}}};
    // Three reads report that nothing is there yet, and the sleeper must record exactly three
    // retry waits before the reply is read.
    faulty->wouldBlockReads = 3;
    server.Add({0ms, {Reply("01 01")}});
    EXPECT_EQ(Exchange(waiting, server.Port(), "01 25").result, 1);
    EXPECT_EQ(sleeper->waits, (std::vector<std::chrono::milliseconds>(3, TCP_READ_RETRY_WAIT)));
}

TEST_F(TcpLinkScriptedTest, LengthsWithoutRoomForTheChecksumsAreBadFrames)
{
    // The length byte counts the data and the two checksums: 7E 04 05 01 is followed by two more
    // bytes. Lengths 0 and 1 cannot even cover the checksums, and taking 2 away from them would go
    // below zero.
    for (const char* reply : {"7E 00 01 01 FE 00", "7E 01 01 01 FE 00"}) {
        server.Add({0ms, {FromHex(reply)}});
        EXPECT_EQ(Exchange(link, server.Port(), "01 25").result, 0) << reply;
        EXPECT_EQ(link.ParserFlags(), TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_BAD) << reply;
    }
}

TEST_F(TcpLinkScriptedTest, ARelayWhoseInnerLengthDoesNotFitIsNotSent)
{
    // The third byte must equal the number of bytes behind it. Here it is missing, 0 with and
    // without data, too small (1 for two bytes), too large (3 for two) and FF for three.
    for (const char* payload : {"02 47", "02 47 00", "02 47 00 05 25", "02 47 01 05 25", "02 47 03 05 25",
                                "02 47 FF 05 25 01"}) {
        EXPECT_EQ(Exchange(link, server.Port(), payload, NET_FORM_318E).result, 0) << payload;
    }
    server.Add({0ms, {Reply("05 01")}});
    EXPECT_EQ(Exchange(link, server.Port(), "02 47 03 05 25 09", NET_FORM_318E).result, 1);
    const auto requests = server.Requests();
    // One request in total, that of the well-formed relay; the six refused ones never reached the
    // server.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(ToHex(requests[0]), ToHex(Reply("05 25 09")));
}

TEST_F(TcpLinkScriptedTest, ARelayedReplyTooLongForTheRelayedLayoutFails)
{
    std::string body = "05 03";
    // Two bytes and 251 more make 253, and with the checksums the length is 255, the most one byte
    // can hold. The relayed layout adds the inner length byte, and 256 no longer fits.
    for (int i = 0; i < 251; ++i) body += " 11";
    server.Add({0ms, {Reply(body)}});
    EXPECT_EQ(Exchange(link, server.Port(), "02 47 02 05 25", NET_FORM_318E).result, 0);
    // The flags end in RECHECK, not in BAD as for a frame that is broken in itself.
    EXPECT_EQ(link.ParserFlags(), TCP_PARSE_START | TCP_PARSE_LENGTH | TCP_PARSE_RECHECK);
    // Directly, the same reply is good.
    server.Add({0ms, {Reply(body)}});
    EXPECT_EQ(Exchange(link, server.Port(), "05 25").result, 1);
}

} // namespace
