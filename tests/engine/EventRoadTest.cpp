// The engine's own event store, end to end: an event polled from the simulator over the real
// link thread lands in the message file of its date and is then deleted from the controller.

#include "platform/Profile.h"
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

TEST(EventRoad, PolledEventIsStoredThenDeleted)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    door->PushEvent(MakeDoorEventData(SIM_EVENT_TIME));
    sim.Attach(door);
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());

    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteInt("Comm", "Polltm", 200);
    CMcuSio::Parts parts;
    parts.sleeper = std::make_shared<enginefakes::NoSleep>();
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    ASSERT_EQ(sio->OpenLink(), 1);
    ASSERT_EQ(sio->Start(), 1);   // a fresh block: node 1 polled, polling on
    ASSERT_EQ(sio->RunLinkThread(), 1);

    EXPECT_TRUE(WaitFor([&] { return door->PendingEvents() == 0; }, 20s)) << "the event was never deleted";
    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();

    const auto file = env.DataDir() / "20240517.msg";
    ASSERT_TRUE(std::filesystem::exists(file));
    // One record: the node's EV_NODE_BACK after the rebuild goes to the file of the PC date.
    EXPECT_EQ(std::filesystem::file_size(file), MESSAGE_RECORD_SIZE);
    EXPECT_EQ(door->Deletes(), 1);
}
