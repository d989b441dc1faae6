// The real 537Server binary, offscreen, on a temporary installation with the simulator on a
// pty as COM1: the engine polls the simulated controller, its events land in the daily
// message file, and SIGTERM ends the program in order: the engine stops, the files are whole,
// the process exits 0.

#include "platform/NamedObject.h"
#include "platform/Profile.h"
#include "platform/WindowDirectory.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/ShareBlockDefaults.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "tests/support/SpawnedProgram.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <cstddef>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using Program = testsupport::SpawnedProgram;

// These tests run the real programs as child processes and judge them from outside, by exit
// status, captured output, named objects, the window list and the files they leave. A test
// prepares its folder and profile first, since the server reads them as it starts, and sends
// SIGTERM only once a sign of readiness has been seen. MessageBytes adds up the .msg files of a
// folder and reports through whole whether their sizes are all multiples of 100, the length of one
// record; a folder without such files gives 0 and true.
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

// Added to the environment of a spawned server. The offscreen platform lets Qt run without a
// display, and print_suppressions=0 keeps the leak checker's list of matched suppressions out of
// the output that the tests search.
const std::vector<std::string> kOffscreen = {"QT_QPA_PLATFORM=offscreen", "LC_ALL=en_US.UTF-8",
                                            "LSAN_OPTIONS=suppressions=" QT_LSAN_SUPPRESSIONS ":print_suppressions=0"};

// A data folder with the picture and a profile that is not a first start.
void Install(const fs::path& data, platform::Profile& profile)
{
    fs::copy_file(fs::path(PELOX_RES_DIR) / "Server.bmp", data / "Server.bmp");
    profile.WriteString("Files", "Path", data.string() + "/");
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Files", "Access", "Access.dat");
    // No simulator is started by the tests that use this profile. The one that goes on to
    // VelmorSemaphore therefore also shows that the start does not wait for an answer from the
    // port.
    profile.WriteString("Comm", "Port", "COM7");
    // The saved rectangle is what makes this a later start. Without it a login would come up, and
    // nobody could answer it in a headless run.
    profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");
}

// A data folder with the picture and the language tables, polling on COM1 every 200 ms.
void InstallPolling(const fs::path& data, platform::Profile& profile)
{
    fs::copy_file(fs::path(PELOX_RES_DIR) / "Server.bmp", data / "Server.bmp");
    fs::copy(fs::path(PELOX_RES_DIR) / "Language", data / "Language");
    profile.WriteString("Files", "Path", data.string() + "/");
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Files", "Access", "Access.dat");
    profile.WriteString("Comm", "Port", "COM1");
    profile.WriteInt("Comm", "Poll", 1);
    profile.WriteInt("Comm", "Polltm", 200);
}

} // namespace

TEST(ServerEndToEnd, AStopBoxHeadlessIsWrittenOutAndEndsTheProgram)
{
    testsupport::TestEnv env;   // no profile
    Program server({SERVER_PATH}, kOffscreen);
    ASSERT_TRUE(server.Started());
    // Without a profile there is no data path, so the start ends at that check. Headless, the box
    // becomes a line of output, and the failed start gives status 1.
    EXPECT_EQ(server.WaitExit(30s), 1) << server.Output();
    EXPECT_NE(server.Output().find("537Server: Reinstall program, Please !\n"), std::string::npos) << server.Output();
}

TEST(ServerEndToEnd, AnyOtherBoxHeadlessIsWrittenOutAndTheStartGoesOn)
{
    testsupport::TestEnv env;
    platform::Profile profile("537Server");
    Install(env.DataDir(), profile);   // no Language folder: neither English.dll nor its fallback
    Program server({SERVER_PATH}, kOffscreen);
    ASSERT_TRUE(server.Started());
    // The semaphore shows that the start went on past the box. A SIGTERM sent before the program
    // handles the signal would kill it by default, and the exit status would not be 0.
    ASSERT_TRUE(testsupport::WaitFor([] { return platform::NamedObjectExists("VelmorSemaphore"); }, 30s))
        << server.Output();
    EXPECT_NE(server.Output().find("537Server: Can't open: "), std::string::npos) << server.Output();
    ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(30s), 0) << server.Output();
}

TEST(ServerEndToEnd, WithoutADisplayItSaysSoAndEnds)
{
    testsupport::TestEnv env;
    platform::Profile profile("537Server");
    Install(env.DataDir(), profile);
    // kOffscreen cannot be used here, because its QT_QPA_PLATFORM would give Qt a platform that
    // needs no display. Only the leak suppressions are passed on.
    Program server({SERVER_PATH}, {"LSAN_OPTIONS=suppressions=" QT_LSAN_SUPPRESSIONS ":print_suppressions=0"},
                   {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(server.WaitExit(30s), 1) << server.Output();
    const std::string out = server.Output();
    // rfind from position 0 tests for a prefix. Together with the single line end counted below,
    // it demands one line in the program's own form, with nothing from Qt around it.
    EXPECT_EQ(out.rfind("537Server: ", 0), 0u) << out;
    EXPECT_NE(out.find("display"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST(ServerEndToEnd, PollsTheSimulatorStoresEventsAndEndsInOrderOnSigterm)
{
    testsupport::TestEnv env;
    const fs::path data = env.DataDir();
    platform::Profile profile("537Server");
    InstallPolling(data, profile);
    // Not a first start, whose login comes before the link opens.
    profile.WriteString("Window Pos", "Rect", "0010 0010 0810 0610");

    constexpr int kEvents = 6;
    Program sim({PELOX_SIM_PATH, "--port", "COM1", "--node", "1", "--events", "1:" + std::to_string(kEvents)}, {});
    ASSERT_TRUE(sim.Started());
    ASSERT_TRUE(testsupport::WaitFor([&] { return sim.Output().find("ready") != std::string::npos; }, 20s))
        << sim.Output();

    Program server({SERVER_PATH}, kOffscreen);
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
    EXPECT_EQ(profile.GetString("Window Pos", "Rect"), "0010 0010 0810 0610");

    ASSERT_EQ(::kill(sim.Pid(), SIGTERM), 0);
    EXPECT_EQ(sim.WaitExit(20s), 0);
}

// An operator opens the connection view while the link thread polls 64 readers behind a
// network controller, none of which answers: the view's first request waits in mailbox 0
// behind the reader in progress. SIGTERM then ends the program in order within about that one
// exchange (4.75 s), not after the readers' pass or the request's own attempts.
TEST(ServerEndToEnd, SigtermWhileADialogsRequestWaitsEndsWithinAnExchange)
{
    testsupport::TestEnv env;
    const fs::path data = env.DataDir();
    platform::Profile profile("537Server");
    InstallPolling(data, profile);
    profile.WriteInt("Settings", "TimeCheck", 0);   // no clock frames ahead of the polls
    // No window placement: a first start, whose login comes at once.

    constexpr int kReaders = 64;
    auto share = std::make_unique<ShareBlock>();
    std::memset(share.get(), 0, sizeof *share);
    RebuildShareBlock(*share);
    share->networkForm = 0;
    share->readerType[1] = 1;
    share->failCount[1] = 0;
    for (int k = 0; k < kReaders; ++k) share->subNode[1][k] = static_cast<std::uint8_t>(k + 1);
    const fs::path block = data / "VelmorShare.map";
    std::ofstream(block, std::ios::binary).write(reinterpret_cast<const char*>(share.get()), sizeof *share);

    SimLine line;   // the network controller answers; no reader is behind it
    line.Attach(std::make_shared<SimNetworkController>(1));
    line.Start();
    env.LinkDevice("COM1", line.SlavePath());

    const fs::path go = data / "hook.go";
    std::vector<std::string> vars = kOffscreen;
    const char* asan = std::getenv("ASAN_OPTIONS");
    vars.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0");
    vars.push_back("LD_PRELOAD=" COMMAND_HOOK);
    vars.push_back("PELOX_HOOK_LOGIN=kandrilowa");
    vars.push_back("PELOX_HOOK_COMMAND=ID_CONNECTION_VIEW");
    vars.push_back("PELOX_HOOK_GO=" + go.string());
    Program server({SERVER_PATH}, vars, {"ASAN_OPTIONS"});
    ASSERT_TRUE(server.Started());

    // The network controller's poll, then the first reader's: the pass is among the readers.
    ASSERT_TRUE(testsupport::WaitFor([&] { return line.Stats().framesReceived >= 2; }, 60s)) << server.Output();
    std::ofstream(go).put('1');
    ASSERT_TRUE(testsupport::WaitFor([&] { return server.Output().find("hook: command run") != std::string::npos; }, 30s))
        << server.Output();
    const auto mailbox0 = [&] {
        std::ifstream in(block, std::ios::binary);
        in.seekg(offsetof(ShareBlock, mailbox));
        return in.get();
    };
    ASSERT_TRUE(testsupport::WaitFor([&] { return mailbox0() == MAILBOX_REQUEST; }, 30s)) << server.Output();

    ASSERT_EQ(::kill(server.Pid(), SIGTERM), 0);
    EXPECT_EQ(server.WaitExit(20s), 0) << server.Output();
    EXPECT_FALSE(platform::NamedObjectExists("VelmorSemaphore"));
    line.Stop();
}
