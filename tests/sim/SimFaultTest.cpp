// Faults a test switches on per node: what each puts on the line, and how long it lasts.

#include "protocol/ControllerFrame.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimReplyFrame.h"
#include "tests/sim/SimClient.h"
#include "tests/support/Hex.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace simtest;
using testsupport::FromHex;
using testsupport::ToHex;
using testsupport::WaitFor;

namespace {

// LEN 04 counts node, command, XOR and SUM. XOR starts from FF: FF ^ 01 ^ 25 = DB. SUM is the low
// byte of 01 + 25 + DB = 101, so 01.
const char* const POLL_1 = "7E 04 01 25 DB 01 00";
const char* const ACK_1 = "7E 04 01 01 FF 01";

class SimFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The node is attached before the line starts, so it is there for the first poll.
        line.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
        line.Start();
        client = std::make_unique<SimClient>(line.SlavePath());
    }

    SimLine line;
    std::unique_ptr<SimClient> client;
};

} // namespace

// Gives each fault a count of one, so the first poll gets the faulty reply and the second must get
// the plain ACK from the same node.
TEST_F(SimFaultTest, EachKindOnceThenGoodAgain)
{
    struct Case {
        const char* name;
        SimFaultKind kind;
        const char* bytes;   // what the faulty reply puts on the line; "" = nothing
    };
    // The good reply is 7E 04 01 01 FF 01. With XOR 00 the sum becomes 01 + 01 + 00 = 02, so only
    // the XOR is wrong. For code 03 the XOR is FF ^ 01 ^ 03 = FD and the sum is 01 again, so both
    // checks pass and only the code differs.
    const Case cases[] = {
        {"silence", SimFaultKind::Silence, ""},
        {"bad xor, sum matching the bytes sent", SimFaultKind::BadXor, "7E 04 01 01 00 02"},
        {"bad sum, xor right", SimFaultKind::BadSum, "7E 04 01 01 FF 02"},
        {"extra byte after sum", SimFaultKind::ExtraByte, "7E 04 01 01 FF 01 FF"},
        {"wrong code: ACK becomes DATA", SimFaultKind::WrongCode, "7E 04 01 03 FD 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.SetFault(SIM_DOOR_NODE, {c.kind, 1});
        client->WriteHex(POLL_1);
        const std::size_t expected = FromHex(c.bytes).size();
        auto got = client->Read(expected, REPLY_WAIT);
        const auto more = client->Read(1, SILENCE_WAIT);   // and nothing after it
        // Surplus bytes are appended so that they show up in the hex comparison.
        got.insert(got.end(), more.begin(), more.end());
        EXPECT_EQ(ToHex(got), c.bytes);
        EXPECT_EQ(line.Fault(SIM_DOOR_NODE).kind, SimFaultKind::None) << "used up";
        EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
    }
    // The other four faults still send something and do not count as unanswered.
    EXPECT_EQ(line.Stats().unanswered, 1u) << "only the silenced poll";
}

TEST_F(SimFaultTest, TimesCountDownAndNoneSwitchesOff)
{
    line.SetFault(SIM_DOOR_NODE, {SimFaultKind::BadSum, 2});
    EXPECT_EQ(client->Exchange(POLL_1), "7E 04 01 01 FF 02");
    // One of the two faulty replies is used, so one is left.
    EXPECT_EQ(line.Fault(SIM_DOOR_NODE).times, 1);
    EXPECT_EQ(client->Exchange(POLL_1), "7E 04 01 01 FF 02");
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);

    line.SetFault(SIM_DOOR_NODE, {SimFaultKind::Silence});   // until switched off
    for (int i = 0; i < 3; ++i) {
        client->WriteHex(POLL_1);
        EXPECT_TRUE(client->Read(1, SILENCE_WAIT).empty());
    }
    line.SetFault(SIM_DOOR_NODE, {SimFaultKind::None});
    EXPECT_EQ(client->Exchange(POLL_1), ACK_1);
}

TEST_F(SimFaultTest, SlowBytesArriveWithGaps)
{
    constexpr auto gap = std::chrono::milliseconds(40);
    line.SetFault(SIM_DOOR_NODE, {SimFaultKind::SlowBytes, 1, gap});
    const auto sent = std::chrono::steady_clock::now();
    client->WriteHex(POLL_1);
    // Six bytes have five gaps, 200 ms in all; the limit adds 6 * 40 = 240 ms to the usual wait so
    // that the slow reply fits.
    const auto got = client->ReadTimed(6, REPLY_WAIT + 6 * gap);
    ASSERT_EQ(got.size(), 6u);
    std::vector<std::uint8_t> bytes;
    for (const auto& b : got) bytes.push_back(b.value);
    EXPECT_EQ(ToHex(bytes), ACK_1) << "the bytes themselves are good";
    // Lower bounds only: the sender waited at least five gaps; the reader saw them spread.
    ASSERT_TRUE(WaitFor([&] { return line.Stats().repliesSent == 1; }, REPLY_WAIT));
    EXPECT_GE(line.LastReplyEnd() - sent, 5 * gap);
    // Only one gap is required here, since a reader that wakes late takes several bytes in one
    // read and stamps them alike.
    EXPECT_GE(got.back().at - got.front().at, gap);
}

TEST(SimReplyFrame, WrongCodeAndRelayedLayout)
{
    // The swapped code must differ from the real one in meaning: 01 and 03 trade places, 02
    // becomes 01 and 04 becomes 02.
    EXPECT_EQ(SimWrongCode(0x01), 0x03);
    EXPECT_EQ(SimWrongCode(0x03), 0x01);
    EXPECT_EQ(SimWrongCode(0x02), 0x01) << "an error must not stay an error";
    EXPECT_EQ(SimWrongCode(0x04), 0x02);
    // Relayed reply [inner LEN][DID][code]: the code is changed at position 2, the frame is
    // framed anew with good checksums.
    EXPECT_EQ(ToHex(BuildReplyFrame(FromHex("04 07 01"), SimFaultKind::WrongCode, 2)),
              ToHex(BuildReplyFrame(FromHex("04 07 03"), SimFaultKind::None, 2)));
    // The last argument is the index of the code in the body: 1 in a direct reply [DID][code], 2
    // in a relayed one.
    EXPECT_TRUE(BuildReplyFrame(FromHex("01 01"), SimFaultKind::Silence, 1).empty());
    EXPECT_TRUE(BuildReplyFrame(std::vector<std::uint8_t>(FRAME_MAX_BODY + 1), SimFaultKind::None, 1).empty())
        << "a body no frame can hold";
}
