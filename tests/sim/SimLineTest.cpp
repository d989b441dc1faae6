// The simulated line on a pty, seen from the COM-port side: golden replies byte for byte.

#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimDoorEvent.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "tests/sim/SimClient.h"
#include "tests/support/Hex.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace simtest;
using testsupport::FromHex;
using testsupport::ToHex;
using testsupport::WaitFor;

namespace {

// The poll of node 1 as the engine sends it, with its 0x00 trailer.
const char* const POLL_1 = "7E 04 01 25 DB 01 00";
const char* const DELETE_1 = "7E 07 01 37 44 45 4C 84 91 00";
// Node 1 answers "accepted" / "no event".
const char* const ACK_1 = "7E 04 01 01 FF 01";
// The poll reply of node 1 carrying MakeDoorEventData(SIM_EVENT_TIME): LEN 28, code RSP_DATA,
// source 1, 08:30:15 Friday 17.05.24, user 1234.
const char* const EVENT_REPLY_1 =
    "7E 1C 01 03 01 0F 1E 08 06 11 05 18 00 04 D2 00 00 00 00 00 00 00 00 00 00 00 00 00 39 7D";

class SimLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        line.Attach(door);
        line.Attach(alt);
        line.Start();
        client = std::make_unique<SimClient>(line.SlavePath());
    }

    SimLine line;
    std::shared_ptr<SimDoorController> door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    std::shared_ptr<SimDoorController> alt = std::make_shared<SimDoorController>(SIM_DOOR_NODE_ALT, SIM_DOOR_TYPE_ALT);
    std::unique_ptr<SimClient> client;
};

} // namespace

TEST_F(SimLineTest, PollWithoutEventIsAcknowledged)
{
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
    // Type 9 answers "no event" with 0x04.
    EXPECT_EQ(client->Exchange("7E 04 05 25 DF 09 00"), "7E 04 05 04 FE 07");
    EXPECT_EQ(door->Polls(), 1);
    EXPECT_EQ(alt->Polls(), 1);
    // The frames as received: without the trailer.
    const auto frames = line.ReceivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(ToHex(frames[0]), "7E 04 01 25 DB 01");
    // The second trailer is counted a moment after the reply it follows has gone out.
    ASSERT_TRUE(WaitFor([&] { return line.Stats().noiseBytes >= 2; }, REPLY_WAIT));
    const auto s = line.Stats();
    EXPECT_EQ(s.framesReceived, 2u);
    EXPECT_EQ(s.repliesSent, 2u);
    EXPECT_EQ(s.noiseBytes, 2u) << "the two trailers";
}

TEST_F(SimLineTest, EventRoundTrip)
{
    door->PushEvent(MakeDoorEventData(SIM_EVENT_TIME));
    const auto reply = FromHex(EVENT_REPLY_1);
    EXPECT_GE(reply[1], 23) << "counts as an event in form 1";

    EXPECT_EQ(client->Exchange(POLL_1), EVENT_REPLY_1);
    EXPECT_EQ(client->Exchange(POLL_1), EVENT_REPLY_1) << "a poll does not remove the event";
    EXPECT_EQ(client->Exchange(DELETE_1), ACK_1);
    EXPECT_EQ(door->PendingEvents(), 0u);
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
    EXPECT_EQ(door->Polls(), 3);
    EXPECT_EQ(door->Deletes(), 1);
}

TEST_F(SimLineTest, EventsComeOldestFirst)
{
    door->PushEvent(FromHex("AA"));
    door->PushEvent(0x09, FromHex("BB CC"));
    EXPECT_EQ(client->Exchange(POLL_1), "7E 05 01 03 AA 57 05");
    EXPECT_EQ(client->Exchange(DELETE_1), ACK_1);
    EXPECT_EQ(client->Exchange(POLL_1), "7E 06 01 09 BB CC 80 11") << "the code given with the event";
}

TEST_F(SimLineTest, ClockSetting)
{
    // 08:30:15 Friday 17.05.24 with CMD_SET_CLOCK to type 0, CMD_SET_CLOCK_ALT to type 9.
    EXPECT_EQ(client->Exchange("7E 0B 01 28 0F 1E 08 06 11 05 18 C5 57 00"), ACK_1);
    EXPECT_EQ(client->Exchange("7E 0B 05 23 0F 1E 08 06 11 05 18 CA 5B 00"), "7E 04 05 01 FB 01");
    const std::array<std::uint8_t, 7> expected{15, 30, 8, 6, 17, 5, 24};
    EXPECT_EQ(door->Clock(), expected);
    EXPECT_EQ(alt->Clock(), expected);
    // The other type's command, and a short clock, are refused.
    EXPECT_EQ(client->Exchange("7E 0B 05 28 0F 1E 08 06 11 05 18 C1 57 00"), "7E 04 05 02 F8 FF");
    EXPECT_EQ(client->Exchange("7E 0A 01 28 0F 1E 08 06 11 05 DD 57 00"), "7E 04 01 02 FC FF");
    EXPECT_EQ(door->ClockSets(), 1);
    EXPECT_EQ(alt->ClockSets(), 1);
}

TEST_F(SimLineTest, ReadParameters)
{
    EXPECT_EQ(client->Exchange("7E 04 01 12 EC FF 00"),
              "7E 1C 01 03 01 03 00 03 00 01 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 72 A5 00 28 4D");
}

TEST_F(SimLineTest, AbsentNodeGetsNoReply)
{
    client->WriteHex("7E 04 03 25 D9 01 00");
    EXPECT_TRUE(client->Read(1, SILENCE_WAIT).empty());
    ASSERT_TRUE(WaitFor([&] { return line.Stats().unanswered == 1; }, REPLY_WAIT));
    EXPECT_EQ(line.Stats().framesReceived, 1u);
    EXPECT_EQ(line.Stats().repliesSent, 0u);
}

TEST_F(SimLineTest, NoiseAndBadFramesAreIgnored)
{
    // Noise, a frame with a bad SUM, LEN 1, then a good poll split across two writes.
    client->WriteHex("00 13 55 7E 04 01 25 DB 02 7E 01 7E 04 01");
    EXPECT_TRUE(client->Read(1, SILENCE_WAIT).empty());
    EXPECT_EQ(client->Exchange("25 DB 01 00"), ACK_1);
    // The reply goes out with the SUM; the trailer behind it is counted a moment later.
    ASSERT_TRUE(WaitFor([&] { return line.Stats().noiseBytes >= 4; }, REPLY_WAIT));
    const auto s = line.Stats();
    EXPECT_EQ(s.badFrames, 2u);
    EXPECT_EQ(s.noiseBytes, 4u) << "three leading bytes and the trailer";
    EXPECT_EQ(s.framesReceived, 1u);
    EXPECT_EQ(door->Polls(), 1);
}

TEST_F(SimLineTest, BroadcastIsAnsweredByTheFirstAttachedNode)
{
    // Every node hears it; node 1 was attached first, so its answer goes on the line.
    door->PushEvent(FromHex("AA"));
    alt->PushEvent(FromHex("BB"));
    EXPECT_EQ(client->Exchange("7E 07 FF 37 44 45 4C 7A 85 00"), ACK_1);
    EXPECT_EQ(door->PendingEvents(), 0u);
    EXPECT_EQ(alt->PendingEvents(), 0u);
    EXPECT_EQ(line.Stats().broadcastDropped, 1u);
    // A command neither knows: no answer to a broadcast.
    client->WriteHex("7E 04 FF 29 29 51 00");
    EXPECT_TRUE(client->Read(1, SILENCE_WAIT).empty());
}

TEST_F(SimLineTest, ClientMayCloseAndReopen)
{
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
    client->Close();
    client = std::make_unique<SimClient>(line.SlavePath());
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
}

TEST_F(SimLineTest, LastReplyEndFollowsTheReply)
{
    EXPECT_EQ(line.LastReplyEnd(), std::chrono::steady_clock::time_point{});
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
    const auto end = line.LastReplyEnd();
    EXPECT_GE(end, before);
    EXPECT_LE(end, std::chrono::steady_clock::now());
}

TEST_F(SimLineTest, NodesAttachWhileRunning)
{
    client->WriteHex("7E 04 03 25 D9 01 00");
    EXPECT_TRUE(client->Read(1, SILENCE_WAIT).empty());
    line.Attach(std::make_shared<SimDoorController>(SIM_ABSENT_NODE));
    EXPECT_EQ(client->Exchange("7E 04 03 25 D9 01 00"), "7E 04 03 01 FD 01");
}

TEST(SimLineRelay, ThroughANetworkController)
{
    SimLine line;
    auto net = std::make_shared<SimNetworkController>(SIM_NET_NODE);
    auto sub = std::make_shared<SimDoorController>(SIM_SUB_NODE);
    net->AttachSubNode(sub);
    line.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    line.Attach(net);
    line.Start();
    SimClient client(line.SlavePath());

    // [2][47][2][7][25]: the relayed poll of reader 7; the reply has the inner LEN first.
    EXPECT_EQ(client.Exchange("7E 07 02 47 02 07 25 9A 11 00"), "7E 05 04 07 01 FD 09");
    sub->PushEvent(MakeDoorEventData(SIM_EVENT_TIME));
    EXPECT_EQ(client.Exchange("7E 07 02 47 02 07 25 9A 11 00"),
              "7E 1D 1C 07 03 01 0F 1E 08 06 11 05 18 00 04 D2 00 00 00 00 00 00 00 00 00 00 00 00 00 23 89");
    // [2][47][5][7][37]"DEL".
    EXPECT_EQ(client.Exchange("7E 0A 02 47 05 07 37 44 45 4C C2 23 00"), "7E 05 04 07 01 FD 09");
    EXPECT_EQ(sub->PendingEvents(), 0u);
    EXPECT_EQ(net->Relays(), 3);

    // The node table to 255: the door controller keeps quiet, the network controller answers
    // with its own channel 2 as a 318.
    std::string table = "7E 44 02 03 00 00 01";
    for (int i = 3; i < 64; ++i) table += " 00";
    EXPECT_EQ(client.Exchange("7E 06 FF 29 00 40 69 D1 00"), table + " FF 05");

    // A relay for a reader that is not there gets no reply.
    client.WriteHex("7E 07 02 47 02 09 25 94 0D 00");
    EXPECT_TRUE(client.Read(1, SILENCE_WAIT).empty());
}

TEST(SimLineStop, IsPromptDuringASlowReply)
{
    constexpr std::chrono::seconds slowGap{30};
    constexpr std::chrono::seconds stopBound{10};   // far below the gap, far above any scheduling delay
    SimLine line;
    line.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    line.SetFault(SIM_DOOR_NODE, {SimFaultKind::SlowBytes, -1, slowGap});
    line.Start();
    SimClient client(line.SlavePath());
    client.WriteHex(POLL_1);
    ASSERT_EQ(client.Read(1, REPLY_WAIT).size(), 1u) << "the first byte comes at once";
    const auto t0 = std::chrono::steady_clock::now();
    line.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, stopBound);
    // Started again, it answers again.
    line.SetFault(SIM_DOOR_NODE, {});
    line.Start();
    EXPECT_EQ(client.Exchange(POLL_1), ACK_1);
}
