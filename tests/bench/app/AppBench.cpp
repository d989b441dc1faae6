// 537Server's start-up and shut-down, timed on the real binary (offscreen) with 32 simulated
// door controllers on a pty as COM1, every one polled: from the program's start to the engine
// running (its "VelmorSemaphore" exists) and to the first request on the wire, and from
// SIGTERM to the process's exit. With --silent-readers: network form 0, one network controller
// with 254 readers behind it, none of which answers (nothing on the line), and SIGTERM once
// the relayed polls have begun: the stop must not wait for the readers' exchanges. Run by
// hand; a figure, not a test.
//
//   app_bench [--runs N] [--silent-readers]

#include "platform/NamedObject.h"
#include "platform/Profile.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/ShareBlockDefaults.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int kNodes = 32;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Run {
    double engine = -1, firstPoll = -1, exit = -1;
    int code = -1;
};

constexpr int kReaders = 254;

Run OneRun(bool silentReaders)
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
    profile.WriteString("Window Pos", "Rect", "0000 0000 0800 0600");   // not a first start
    // A shared block with nodes 1 to 32 polled.
    auto share = std::make_unique<ShareBlock>();
    std::memset(share.get(), 0, sizeof *share);
    RebuildShareBlock(*share);
    if (silentReaders) {
        profile.WriteInt("Settings", "TimeCheck", 0);   // no clock frames ahead of the polls
        share->networkForm = 0;
        share->readerType[1] = 1;
        for (int k = 0; k < kReaders; ++k) share->subNode[1][k] = static_cast<std::uint8_t>(k + 1);
    } else {
        for (int n = 1; n <= kNodes; ++n) share->pollNode[n] = 1;
    }
    std::ofstream(data / "VelmorShare.map", std::ios::binary)
        .write(reinterpret_cast<const char*>(share.get()), sizeof *share);

    SimLine line;
    if (!silentReaders)
        for (int n = 1; n <= kNodes; ++n) line.Attach(std::make_shared<SimDoorController>(static_cast<std::uint8_t>(n)));
    line.Start();
    env.LinkDevice("COM1", line.SlavePath());

    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    envs.emplace_back("QT_QPA_PLATFORM=offscreen");
    envs.emplace_back("LC_ALL=en_US.UTF-8");
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = SERVER_PATH;
    char* argv[] = {path.data(), nullptr};

    Run r;
    const auto t0 = Clock::now();
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return r;
    if (testsupport::WaitFor([] { return platform::NamedObjectExists("VelmorSemaphore"); }, 30s))
        r.engine = Ms(Clock::now() - t0);
    if (testsupport::WaitFor([&] { return line.Stats().framesReceived > 0; }, 30s)) r.firstPoll = Ms(Clock::now() - t0);
    // Let it poll a while (silent readers: until the first relayed poll is on the wire), then
    // end it.
    if (silentReaders) testsupport::WaitFor([&] { return line.Stats().framesReceived >= 2; }, 30s);
    else testsupport::WaitFor([&] { return line.Stats().framesReceived >= 3 * kNodes; }, 30s);
    const auto t1 = Clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    if (testsupport::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30s)) {
        r.exit = Ms(Clock::now() - t1);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    line.Stop();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 5;
    bool silentReaders = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--silent-readers") == 0) silentReaders = true;
    }
    std::printf("| run | start to engine running (ms) | start to first poll on the wire (ms) | SIGTERM to exit (ms) | exit code |\n");
    std::printf("|---|---|---|---|---|\n");
    for (int i = 1; i <= runs; ++i) {
        const Run r = OneRun(silentReaders);
        std::printf("| %d | %.0f | %.0f | %.0f | %d |\n", i, r.engine, r.firstPoll, r.exit, r.code);
        std::fflush(stdout);
    }
    return 0;
}
