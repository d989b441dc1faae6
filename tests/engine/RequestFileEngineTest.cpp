// The request file with real engines and real link threads: two temporary installations, the
// client's Comm/ServerName naming the serving server's data folder and the serving server on
// the simulator over a pty; and a file the client cannot create, whose message reaches the
// operator's queue while the requester (standing for the user-interface thread) waits.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "server/engine/ClientEventRecord.h"
#include "protocol/CommandCodes.h"
#include "server/tcp/ErrorLog.h"
#include "server/engine/RequestFileClient.h"
#include "server/tcp/SystemErrorNotifier.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace std::chrono_literals;

namespace {

using Buffer = std::array<std::uint8_t, REQUEST_BUFFER_SIZE>;
constexpr const char* BACKING_FILE = "VelmorShare.map";

Buffer Request(std::uint8_t did, std::uint8_t ctl)
{
    Buffer b{};
    b[1] = did;
    b[2] = ctl;
    return b;
}

void Install(platform::Profile& profile, const std::filesystem::path& dataDir, const std::string& port)
{
    profile.WriteString("Files", "Path", dataDir.string());
    profile.WriteString("Files", "UserMap", BACKING_FILE);
    profile.WriteString("Comm", "Port", port);
}

} // namespace

TEST(RequestFileEngine, TwoServersCarryAMailboxRequestToTheControllerAndBack)
{
    // The serving server: its own installation, the simulator on COM1.
    testsupport::TestEnv servingEnv;
    SimLine sim;
    sim.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    servingEnv.LinkDevice("COM1", sim.SlavePath());
    platform::Profile servingProfile("537Server");
    Install(servingProfile, servingEnv.DataDir(), "COM1");
    CMcuSio::Parts servingParts;
    servingParts.sleeper = std::make_shared<enginefakes::NoSleep>();   // no 3 s start wait
    auto serving = std::make_unique<CMcuSio>(servingProfile, servingParts);   // serves the file by default
    ASSERT_EQ(serving->OpenLink(), 1);
    ASSERT_EQ(serving->LinkMode(), LINK_SERIAL);
    ASSERT_EQ(serving->Start(), 1);

    // The client server: another installation (profile, data folder, runtime objects).
    testsupport::TestEnv clientEnv;
    platform::Profile clientProfile("537Server");
    Install(clientProfile, clientEnv.DataDir(), "SERV");
    clientProfile.WriteString("Comm", "ServerName", servingEnv.DataDir().string());
    CMcuSio::Parts clientParts;
    clientParts.sleeper = std::make_shared<enginefakes::NoSleep>();
    // The road waits for real: the serving server answers on its own time.
    clientParts.client = std::make_shared<RequestFileClient>(clientProfile, std::make_shared<RealSleeper>());
    auto client = std::make_unique<CMcuSio>(clientProfile, clientParts);
    ASSERT_EQ(client->OpenLink(), 1);
    ASSERT_EQ(client->LinkMode(), LINK_VIA_SERVER);
    ASSERT_EQ(client->Start(), 1);

    sim.Start();
    ASSERT_EQ(serving->RunLinkThread(), 1);
    ASSERT_EQ(client->RunLinkThread(), 1);

    Buffer req = Request(SIM_DOOR_NODE, CMD_READ_PARAMETERS);
    Buffer rep{};
    EXPECT_EQ(client->Transact(2, req, rep), 1);
    // LEN 28, DID 1, RSP_DATA, the door controller's parameter block.
    const auto block = SimDoorController::DefaultParameterBlock(SIM_DOOR_NODE);
    EXPECT_EQ(testsupport::ToHex(rep.data(), 3 + block.size()), "1C 01 03 " + testsupport::ToHex(block));

    // It went over the serving server's line; the client deleted the file after the answer.
    const auto frames = sim.ReceivedFrames();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& f) {
        return f.size() > 3 && f[2] == SIM_DOOR_NODE && f[3] == CMD_READ_PARAMETERS;
    }));
    EXPECT_FALSE(std::filesystem::exists(servingEnv.DataDir() / CLIENT_EVENT_FILE));

    EXPECT_EQ(client->Stop(), 1);
    EXPECT_EQ(serving->Stop(), 1);
    client->CloseLink();
    serving->CloseLink();
    client.reset();
    serving.reset();
    sim.Stop();
}

TEST(RequestFileEngine, SystemErrorReachesTheOperatorWithoutHoldingTheLinkThread)
{
    testsupport::TestEnv env;
    platform::Profile profile("537Server");
    Install(profile, env.DataDir(), "SERV");
    profile.WriteString("Comm", "ServerName", (env.Root() / "absent").string());

    // The shell's queue behind the error log; nothing takes messages from it during the test.
    auto queue = std::make_shared<SystemErrorQueue>();
    ErrorLog::Parts logParts;
    logParts.drivers = [] { return std::optional<std::string>(); };   // no workbook written
    logParts.notifier = queue;
    CMcuSio::Parts parts;
    parts.sleeper = std::make_shared<enginefakes::NoSleep>();
    parts.errorLog = std::make_shared<ErrorLog>(logParts);   // and the request-file road by default
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    ASSERT_EQ(sio->OpenLink(), 1);
    ASSERT_EQ(sio->LinkMode(), LINK_VIA_SERVER);
    ASSERT_EQ(sio->Start(), 1);
    ASSERT_EQ(sio->RunLinkThread(), 1);

    // This thread stands for the user-interface thread: it waits in Transact while the link
    // thread fails to create the file, three attempts, each reported.
    Buffer req = Request(1, 0x25);
    Buffer rep{};
    EXPECT_EQ(sio->Transact(2, req, rep), 0);

    std::vector<SystemMessage> shown;
    for (auto& m : queue->TakeAll())
        if (m.title == SYSTEM_ERROR_TITLE) shown.push_back(m);
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.text, SystemErrorText(ENOENT));
        EXPECT_EQ(m.icon, MessageIcon::Information);
    }
    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
}
