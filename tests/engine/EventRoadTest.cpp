// The engine's own event store, end to end: an event polled from the simulator over the real
// link thread lands in the message file of its date and is then deleted from the controller.

#include "platform/Profile.h"
#include "protocol/CommandCodes.h"
#include "server/engine/CMcuSio.h"
#include "records/MessageRecord.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimDoorEvent.h"
#include "sim/SimLine.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace std::chrono_literals;
using testsupport::WaitFor;

namespace {

// Polls the simulated door controller, which holds one event, through the real link thread
// until the event is gone from it; `fault` is the line's fault for the door controller.
// Returns the size of the event's message file (the node's EV_NODE_BACK after the rebuild
// goes to the file of the PC date).
std::uintmax_t PollUntilDeleted(const SimFault& fault, int& deletes)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    door->PushEvent(MakeDoorEventData(SIM_EVENT_TIME));
    sim.Attach(door);
    sim.SetFault(SIM_DOOR_NODE, fault);
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());

    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteInt("Comm", "Polltm", 200);
    CMcuSio::Parts parts;
    parts.sleeper = std::make_shared<enginefakes::NoSleep>();
    // A lost request is given up after 400 ms, not the seconds of a real line.
    parts.serialTimeouts.read.totalPerByte = 0ms;
    parts.serialTimeouts.read.totalConstant = 400ms;
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    EXPECT_EQ(sio->OpenLink(), 1);
    EXPECT_EQ(sio->Start(), 1);   // a fresh block: node 1 polled, polling on
    EXPECT_EQ(sio->RunLinkThread(), 1);

    EXPECT_TRUE(WaitFor([&] { return door->PendingEvents() == 0; }, 30s)) << "the event was never deleted";
    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
    deletes = door->Deletes();
    const auto file = env.DataDir() / "20240517.msg";
    return std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
}

} // namespace

TEST(EventRoad, PolledEventIsStoredThenDeleted)
{
    int deletes = 0;
    EXPECT_EQ(PollUntilDeleted({}, deletes), MESSAGE_RECORD_SIZE);
    EXPECT_EQ(deletes, 1);
}

// The first "DEL" is lost on the line: the controller offers the event again, and the engine,
// which remembers the event whose delete went unanswered, deletes it without a second record.
TEST(EventRoad, EventOfferedAgainAfterALostDeleteIsStoredOnce)
{
    SimFault lostDelete;
    lostDelete.kind = SimFaultKind::Lost;
    lostDelete.times = 1;
    lostDelete.command = CMD_DELETE_EVENT;
    int deletes = 0;
    EXPECT_EQ(PollUntilDeleted(lostDelete, deletes), MESSAGE_RECORD_SIZE);
    EXPECT_EQ(deletes, 1);
}
