// 537Server's start-up and shut-down, timed on the real binary (offscreen) with 32 simulated
// door controllers on a pty as COM1, every one polled: from the program's start to the engine
// running (its "VelmorSemaphore" exists) and to the first request on the wire, and from
// SIGTERM to the process's exit. Then the idle load: the whole process's CPU time while it
// polls one simulated controller every 200 ms. With --silent-readers instead: network form 0,
// one network controller with 254 readers behind it, none of which answers (nothing on the
// line), and SIGTERM once the relayed polls have begun: the stop must not wait for the readers'
// exchanges. With --close-view: the same with 64 readers, and an operator (the tests' preloaded
// command hook) logs in at a first start and opens the connection view once the relayed polls
// have begun; SIGTERM once the view's first request waits in mailbox 0. Run by hand; figures,
// not tests.
//
//   app_bench [--runs N] [--idle-seconds S] [--display] [--server PATH] [--silent-readers | --close-view]
//
// --display: on the display of the environment (xvfb-run, or idle-under-wm.sh beside this
// file for a window manager) instead of offscreen; --runs 0: the idle load only; --server:
// another build of the program.

#include "platform/NamedObject.h"
#include "platform/Profile.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/ShareBlockDefaults.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// The process's user and system time so far, from /proc.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct ThreadTimes {
    std::string name;
    double seconds = 0;           // run time so far
    unsigned long long wakes = 0; // context switches so far (voluntary and not)
};

// The thread's context switches so far, from its status file.
unsigned long long Switches(const fs::path& task)
{
    std::ifstream in(task / "status");
    unsigned long long total = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("ctxt_switches:") != std::string::npos) total += std::stoull(line.substr(line.find(':') + 1));
    return total;
}

// Each thread's name, run time and context switches so far, from /proc.
std::map<std::string, ThreadTimes> ThreadSeconds(pid_t pid)
{
    std::map<std::string, ThreadTimes> out;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(tasks, ec)) {
        ThreadTimes times;
        std::getline(std::ifstream(t.path() / "comm"), times.name);
        unsigned long long ns = 0;
        std::ifstream(t.path() / "schedstat") >> ns;
        times.seconds = static_cast<double>(ns) / 1e9;
        times.wakes = Switches(t.path());
        out[t.path().filename().string()] = times;
    }
    return out;
}

constexpr int kViewReaders = 64;

bool onDisplay = false;
bool closeView = false;
std::string serverPath = SERVER_PATH;

Run OneRun(bool silentReaders, int nodes = kNodes, int idleSeconds = 0, double* idleCpu = nullptr)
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
    // Not a first start; with the view, one, whose login comes at once.
    if (!closeView) profile.WriteString("Window Pos", "Rect", "0000 0000 0800 0600");
    // A shared block with nodes 1 to 32 polled.
    auto share = std::make_unique<ShareBlock>();
    std::memset(share.get(), 0, sizeof *share);
    RebuildShareBlock(*share);
    if (silentReaders) {
        profile.WriteInt("Settings", "TimeCheck", 0);   // no clock frames ahead of the polls
        share->networkForm = 0;
        share->readerType[1] = 1;
        const int readers = closeView ? kViewReaders : kReaders;
        for (int k = 0; k < readers; ++k) share->subNode[1][k] = static_cast<std::uint8_t>(k + 1);
    } else {
        for (int n = 1; n <= nodes; ++n) share->pollNode[n] = 1;
    }
    std::ofstream(data / "VelmorShare.map", std::ios::binary)
        .write(reinterpret_cast<const char*>(share.get()), sizeof *share);

    SimLine line;
    if (closeView) line.Attach(std::make_shared<SimNetworkController>(1));   // no reader behind it
    if (!silentReaders)
        for (int n = 1; n <= nodes; ++n) line.Attach(std::make_shared<SimDoorController>(static_cast<std::uint8_t>(n)));
    line.Start();
    env.LinkDevice("COM1", line.SlavePath());

    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    if (!onDisplay) envs.emplace_back("QT_QPA_PLATFORM=offscreen");
    const fs::path go = data / "hook.go";
    if (closeView) {
        envs.emplace_back("LD_PRELOAD=" COMMAND_HOOK);
        envs.emplace_back("PELOX_HOOK_LOGIN=kandrilowa");
        envs.emplace_back("PELOX_HOOK_COMMAND=ID_CONNECTION_VIEW");
        envs.emplace_back("PELOX_HOOK_GO=" + go.string());
    }
    envs.emplace_back("LC_ALL=en_US.UTF-8");
    std::vector<char*> envp;
    for (auto& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = serverPath;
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
    if (closeView) {
        const fs::path block = data / "VelmorShare.map";
        std::ofstream(go).put('1');
        testsupport::WaitFor(
            [&] {
                std::ifstream in(block, std::ios::binary);
                in.seekg(static_cast<std::streamoff>(offsetof(ShareBlock, mailbox)));
                return in.get() == MAILBOX_REQUEST;
            },
            30s);
    }
    else testsupport::WaitFor([&] { return line.Stats().framesReceived >= 3u * static_cast<unsigned>(nodes); }, 30s);
    if (idleCpu && idleSeconds > 0) {
        const double cpu0 = CpuSeconds(pid);
        const auto threads0 = ThreadSeconds(pid);
        const auto w0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        *idleCpu = 100.0 * (CpuSeconds(pid) - cpu0) / wall;
        for (const auto& [tid, t] : ThreadSeconds(pid)) {
            const auto before = threads0.find(tid);
            const ThreadTimes was = before == threads0.end() ? ThreadTimes{} : before->second;
            std::printf("  thread %s (%s): %.3f %%, %.1f wake-ups a second\n", tid.c_str(), t.name.c_str(),
                        100.0 * (t.seconds - was.seconds) / wall, static_cast<double>(t.wakes - was.wakes) / wall);
        }
    }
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
    int idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0) onDisplay = true;
        if (std::strcmp(argv[i], "--silent-readers") == 0) silentReaders = true;
        if (std::strcmp(argv[i], "--close-view") == 0) silentReaders = closeView = true;
        if (i + 1 >= argc) continue;
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(0, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--server") == 0) serverPath = argv[i + 1];
    }
    if (runs > 0) {
        std::printf("| run | start to engine running (ms) | start to first poll on the wire (ms) | SIGTERM to exit (ms) | exit code |\n");
        std::printf("|---|---|---|---|---|\n");
    }
    for (int i = 1; i <= runs; ++i) {
        const Run r = OneRun(silentReaders);
        std::printf("| %d | %.0f | %.0f | %.0f | %d |\n", i, r.engine, r.firstPoll, r.exit, r.code);
        std::fflush(stdout);
    }
    if (silentReaders) return 0;
    double idle = -1;
    OneRun(false, 1, idleSeconds, &idle);
    std::printf("\nPolling one controller every 200 ms, %d s: %.3f %% of one core\n", idleSeconds, idle);
    return 0;
}
