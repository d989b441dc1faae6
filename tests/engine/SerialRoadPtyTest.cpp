// The serial road on a pty against a simulated door controller: the real port, the real
// time-outs.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/NetworkForm.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::ToHex;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

// Runs the engine's serial link against a simulated door controller over a pseudo-terminal. SetUp
// links the simulator's slave path as COM1 and stores that port in the profile before the link is
// opened. Tests then send one poll at a time, optionally after setting a fault on the node, and
// check the result, link state and failure count.
class SerialRoadPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
        sim.Start();
        env.LinkDevice("COM1", sim.SlavePath());
        platform::Profile profile("537Server");
        profile.WriteString("Comm", "Port", "COM1");
        share->networkForm = NET_FORM_5XX_6XXE;
        CMcuSio::Parts parts;
        parts.share = share.get();
        // The line's byte gap as on a real line; a silent node is given up after 400 ms, not
        // the seconds of a real one.
        parts.serialTimeouts.read.totalPerByte = 0ms;
        // With 0 ms per byte, the total stays 400 ms however many bytes are asked for.
        parts.serialTimeouts.read.totalConstant = 400ms;
        sio = std::make_unique<CMcuSio>(profile, parts);
        ASSERT_EQ(sio->OpenLink(), 1);
        ASSERT_EQ(sio->LinkMode(), LINK_SERIAL);
        ASSERT_TRUE(sio->SerialOpen());
    }

    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp failed, so the engine may not exist yet.
        if (sio) sio->CloseLink();
        sim.Stop();
    }

    // Only the payload is written here; SendFrame adds the rest: LEN 2 + 2 = 4, XOR FF^01^25 = DB,
    // SUM 01+25+DB = 101 hex, kept as 01.
    int Poll()
    {
        std::uint8_t* tx = sio->TransmitBuffer() + CMcuSio::PAYLOAD_OFFSET;
        tx[0] = SIM_DOOR_NODE;
        tx[1] = 0x25;
        return sio->SendFrame(2);
    }

    testsupport::TestEnv env;   // first: it outlives the line and the engine
    SimLine sim;
    std::unique_ptr<ShareBlock> share = std::make_unique<ShareBlock>();
    // Declared after share, so destroyed before it: the engine is given a raw pointer to that
    // block.
    std::unique_ptr<CMcuSio> sio;
};

struct FaultCase {
    const char* name;
    SimFault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class SerialRoadPtyFault : public SerialRoadPty, public ::testing::WithParamInterface<FaultCase> {};

} // namespace

TEST_F(SerialRoadPty, ExactReplyIsGood)
{
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(sio->CurrentLinkState(), LinkState::Good);
    EXPECT_EQ(sio->ConsecutiveFailures(), 0);
    EXPECT_EQ(ToHex(sio->ReceiveBuffer(), 7), "7E 04 01 01 FF 01 00");

    // On the line: the frame and one 0x00 trailer, nothing more.
    const auto frames = sim.ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(ToHex(frames[0]), "7E 04 01 25 DB 01");
    // The reply can be back before the simulator has counted the trailer, hence the wait before
    // the exact count.
    EXPECT_TRUE(WaitFor([&] { return sim.Stats().noiseBytes >= 1; }, 5s));
    EXPECT_EQ(sim.Stats().noiseBytes, 1u);
}

TEST_P(SerialRoadPtyFault, IsRefused)
{
    // A good poll first shows the link works, so the single failure below comes from the fault.
    ASSERT_EQ(Poll(), 1);
    sim.SetFault(SIM_DOOR_NODE, GetParam().fault);
    EXPECT_EQ(Poll(), 0);
    EXPECT_EQ(sio->CurrentLinkState(), LinkState::Failed);
    EXPECT_EQ(sio->ConsecutiveFailures(), 1);
}

// At 60 ms a byte, a six-byte reply takes at most about 360 ms, inside the 400 ms total, so the
// byte gap must refuse it.
INSTANTIATE_TEST_SUITE_P(
    SerialRoad, SerialRoadPtyFault,
    ::testing::Values(FaultCase{"ExtraByte", {SimFaultKind::ExtraByte, -1, {}}},
                      FaultCase{"BadXor", {SimFaultKind::BadXor, -1, {}}},
                      FaultCase{"GapOver35ms", {SimFaultKind::SlowBytes, -1, 60ms}},
                      FaultCase{"Silence", {SimFaultKind::Silence, -1, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialRoadPty, FailuresCountUpUntilAGoodReply)
{
    // The fault covers three replies, so the fourth poll succeeds and resets the count.
    sim.SetFault(SIM_DOOR_NODE, {SimFaultKind::BadXor, 3, {}});
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Poll(), 0);
        EXPECT_EQ(sio->ConsecutiveFailures(), i);
    }
    EXPECT_EQ(Poll(), 1);
    EXPECT_EQ(sio->ConsecutiveFailures(), 0);
    EXPECT_EQ(sio->CurrentLinkState(), LinkState::Good);
}
