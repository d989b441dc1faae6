// Conversations with a simulated door controller on a pty; the simulator's faults raise
// every result bit a reply can give.

#include "serial/include/PeloxComm.h"
#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"
#include "protocol/ControllerRequest.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

using namespace std::chrono_literals;
using testsupport::ToHex;

namespace {

// Bits expected of any exchange in which the request went out and the reply got as far as its
// length byte. Each fault case ORs its own verdict onto them, while Silence uses SP_WRITTEN alone.
constexpr std::uint32_t kDone = SP_WRITTEN | SP_GOT_START | SP_GOT_LEN;

// `result` and `code` are independent: BadXor expects result 0 and still RSP_ACK, because a
// damaged frame is handed over. WrongCode expects result 1, because the frame itself is sound.
struct FaultCase {
    const char* name;
    SimFault fault;
    int result;
    std::uint32_t status;
    std::uint8_t code;   // reply code expected in the handed-over frame; 0: no frame
};

const FaultCase kFaultCases[] = {
    {"None", {}, 1, kDone | SP_FRAME_OK, RSP_ACK},
    {"Silence", {SimFaultKind::Silence}, 0, SP_WRITTEN | SP_NO_REPLY, 0},
    {"BadXor", {SimFaultKind::BadXor}, 0, kDone | SP_FRAME_BAD | SP_XOR_ERROR, RSP_ACK},
    {"BadSum", {SimFaultKind::BadSum}, 0, kDone | SP_FRAME_BAD | SP_SUM_ERROR, RSP_ACK},
    {"ExtraByte", {SimFaultKind::ExtraByte}, 1, kDone | SP_FRAME_OK, RSP_ACK},
    {"SlowBytes", {SimFaultKind::SlowBytes, -1, 60ms}, 1, kDone | SP_FRAME_OK, RSP_ACK},
    {"WrongCode", {SimFaultKind::WrongCode}, 1, kDone | SP_FRAME_OK, RSP_DATA},
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SimConversation : public testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the device link has to exist before OpenPComm looks for index 0,
        // which is "COM1" here.
        line.Attach(door);
        env.LinkDevice("COM1", line.SlavePath());
        line.Start();
        port = CreatePPort();
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_EQ(OpenPComm(port, 0), 1);
    }
    void TearDown() override
    {
        // The port goes first, so it is closed while the simulated line is still running.
        DeletePPort(port);
        line.Stop();
    }
    // One exchange of a request body; the reply frame lands in `reply`.
    int Exchange(std::vector<std::uint8_t> body)
    {
        // `count` carries the request length in and the reply length out, so it is set anew before
        // every call.
        count = static_cast<std::uint16_t>(body.size());
        return ReadWritePComm(port, body.data(), reply, &count);
    }

    testsupport::TestEnv env;
    SimLine line;
    // Shared with `line` through Attach, so a test can queue events and inspect the door while the
    // line is serving it.
    std::shared_ptr<SimDoorController> door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    PeloxPort* port = nullptr;
    std::uint8_t reply[SP_MAX_FRAMED_REPLY] = {};
    std::uint16_t count = 0;
};

class SimPort : public SimConversation, public testing::WithParamInterface<FaultCase> {};

TEST_P(SimPort, PollUnderFault)
{
    const FaultCase& c = GetParam();
    // Set after SetUp has opened the port, so the fault touches the exchange and not the opening.
    line.SetFault(SIM_DOOR_NODE, c.fault);
    EXPECT_EQ(Exchange({SIM_DOOR_NODE, CMD_POLL_EVENT}), c.result);
    EXPECT_EQ(GetPCommStatus(port), c.status);
    // Silence leaves no frame, so nothing in `reply` may be examined.
    if (c.code == 0) {
        EXPECT_EQ(count, 0);
        return;
    }
    // Six bytes are start, length, node, code and two check bytes. This is an ASSERT because the
    // lines below read the buffer by index.
    ASSERT_EQ(count, 6) << ToHex(reply, count);
    EXPECT_EQ(reply[2], SIM_DOOR_NODE);
    EXPECT_EQ(reply[3], c.code);
    // Judges the same bytes a second time without the port: the frame check has to pass exactly
    // when the call returned 1.
    EXPECT_EQ(CheckFramePrefix(reply, count) == FrameCheck::Good, c.result == 1);
}

INSTANTIATE_TEST_SUITE_P(Faults, SimPort, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(SimConversation, PollDeletePoll)
{
    door->PushEvent({1, 2, 3});
    ASSERT_EQ(Exchange({SIM_DOOR_NODE, CMD_POLL_EVENT}), 1);
    // Three event bytes make a 9-byte frame. Leaving out two bytes in front and two check bytes
    // gives 9 - 4 = 5: node 01, code 03, then the data.
    EXPECT_EQ(ToHex(reply + 2, count - 4u), "01 03 01 02 03");
    ASSERT_EQ(Exchange({SIM_DOOR_NODE, CMD_DELETE_EVENT, 'D', 'E', 'L'}), 1);
    EXPECT_EQ(reply[3], RSP_ACK);
    ASSERT_EQ(Exchange({SIM_DOOR_NODE, CMD_POLL_EVENT}), 1);
    EXPECT_EQ(reply[3], RSP_ACK) << "nothing stored any more";
    EXPECT_EQ(door->PendingEvents(), 0u);
    // Poll, delete and poll make three frames, so a repeated request would show up here.
    EXPECT_EQ(line.Stats().framesReceived, 3u);
    EXPECT_EQ(line.Stats().noiseBytes, 0u) << "no trailer after SUM";
}

} // namespace
