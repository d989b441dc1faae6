// The contract with client programs, end to end: a separate process built against
// PeloxClient.h alone makes a mailbox-1 round trip through the real link thread to the
// simulator on a pty.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr auto PROBE_LIMIT = 30s;

struct ProbeResult {
    int status = -1;   // exit status, -1: did not end in time or did not start
    std::string out;
};

// Runs the probe with `args`, bounded; its stdout is gathered through a pipe.
ProbeResult RunProbe(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    std::string path = CLIENT_PROBE;
    argv.push_back(path.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ProbeResult r;
    if (spawned != 0) {
        ::close(fds[0]);
        return r;
    }
    int status = 0;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, PROBE_LIMIT);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    }
    char buf[512];
    ssize_t n;
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r;
}

} // namespace

TEST(ClientRoundTrip, MailboxOneThroughTheLinkThreadToTheSimulator)
{
    testsupport::TestEnv env;   // first: outlives the engine's thread
    SimLine sim;
    auto door = std::make_shared<SimDoorController>(SIM_DOOR_NODE);
    sim.Attach(door);
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());

    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    CMcuSio::Parts parts;
    parts.sleeper = std::make_shared<enginefakes::NoSleep>();   // no 3 s start wait
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    ASSERT_EQ(sio->OpenLink(), 1);
    ASSERT_EQ(sio->LinkMode(), LINK_SERIAL);
    ASSERT_EQ(sio->Start(), 1);
    ASSERT_EQ(sio->RunLinkThread(), 1);   // the fresh block polls node 1 meanwhile

    const ProbeResult r = RunProbe({"1", "01", "12"});
    EXPECT_EQ(r.status, 0) << r.out;
    // LEN 28, DID 1, RSP_DATA, the door controller's parameter block.
    const auto block = SimDoorController::DefaultParameterBlock(SIM_DOOR_NODE);
    EXPECT_EQ(r.out, "1C 01 03 " + testsupport::ToHex(block));

    // The client has gone: its presence mark is clear and the engine lets its event go.
    ShareBlock& share = *sio->Share();
    EXPECT_FALSE(share.UserPresent(1));
    EXPECT_TRUE(WaitFor(
        [&] {
            sio->WakeLinkThread();
            return ShareLoad(share.userEvent[1]) == 0;
        },
        10s));

    EXPECT_EQ(sio->Stop(), 1);
    sio->CloseLink();
    sio.reset();
    sim.Stop();
}
