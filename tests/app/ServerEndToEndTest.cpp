// The real 537Server binary, offscreen, on a temporary installation with the simulator on a
// pty as COM1: the engine polls the simulated controller, its events land in the daily
// message file, and SIGTERM ends the program in order: the engine stops, the files are whole,
// the process exits 0.

#include "platform/NamedObject.h"
#include "platform/Profile.h"
#include "platform/WindowDirectory.h"
#include "tests/support/SpawnedProgram.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Program = testsupport::SpawnedProgram;

std::uintmax_t MessageBytes(const fs::path& dir, bool& whole)
{
    std::uintmax_t total = 0;
    whole = true;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".msg") continue;
        const auto size = fs::file_size(e.path());
        whole = whole && size % 100 == 0;
        total += size;
    }
    return total;
}

} // namespace

TEST(ServerEndToEnd, PollsTheSimulatorStoresEventsAndEndsInOrderOnSigterm)
{
    testsupport::TestEnv env;
    const fs::path data = env.DataDir();
    fs::copy_file(fs::path(PELOX_RES_DIR) / "Server.bmp", data / "Server.bmp");
    fs::copy(fs::path(PELOX_RES_DIR) / "Language", data / "Language");
    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", data.string() + "/");
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Files", "Access", "Access.dat");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteInt("Comm", "Poll", 1);
    profile.WriteInt("Comm", "Polltm", 200);

    constexpr int kEvents = 6;
    Program sim({PELOX_SIM_PATH, "--port", "COM1", "--node", "1", "--events", "1:" + std::to_string(kEvents)}, {});
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(testsupport::WaitFor([&] { return sim.Output().find("ready") != std::string::npos; }, 20s))
        << sim.Output();

    Program server({SERVER_PATH}, {"QT_QPA_PLATFORM=offscreen", "LC_ALL=en_US.UTF-8",
                                   "LSAN_OPTIONS=suppressions=" QT_LSAN_SUPPRESSIONS ":print_suppressions=0"});
    ASSERT_TRUE(server.Started());

    // Every event in the message files, as whole records.
    bool whole = true;
    ASSERT_TRUE(testsupport::WaitFor([&] { return MessageBytes(data, whole) >= 100u * kEvents; }, 60s))
        << server.Output();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(platform::NamedObjectExists("VelmorSemaphore"));
    ASSERT_EQ(platform::ListWindows().size(), 1u);
    EXPECT_EQ(platform::ListWindows()[0].title, "537Server");
    // The start-up's files.
    EXPECT_EQ(fs::file_size(data / "Access.dat"), 80u);
    EXPECT_TRUE(fs::exists(data / "ControllerName.txt"));
    EXPECT_EQ(fs::file_size(data / "VelmorShare.map"), 79800u);

    ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(30s), 0) << server.Output();

    // The engine stopped and let go of everything; the files are whole.
    EXPECT_FALSE(platform::NamedObjectExists("VelmorSemaphore"));
    EXPECT_FALSE(platform::NamedObjectExists("McuMsgServer"));
    EXPECT_FALSE(platform::NamedObjectExists("VelmorInstance"));
    EXPECT_TRUE(platform::ListWindows().empty());
    MessageBytes(data, whole);
    EXPECT_TRUE(whole);
    std::ifstream log(data / "TCPError.xls");
    const std::string xls((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(xls.find("537Server Startup"), std::string::npos);
    EXPECT_NE(xls.find("537Server Exit"), std::string::npos);
    // The placement of the first start's maximised window is kept: later starts stay hidden.
    EXPECT_FALSE(profile.GetString("Window Pos", "Rect").empty());
    EXPECT_EQ(profile.GetInt("Window Pos", "MAX", -1), 1);

    ASSERT_EQ(::kill(sim.Pid(), SIGTERM), 0);
    EXPECT_EQ(sim.WaitExit(20s), 0);
}
