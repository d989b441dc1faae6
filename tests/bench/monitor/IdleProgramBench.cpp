// kestrin_idle_bench [--seconds S] [--runs N]
//
// The whole Kestrin program idle with a monitored port: the real binary, offscreen, started
// with QRV (so it monitors COM1 at once, the tray animation running) on a pty where a silent
// alarm panel sits, with "McuMsgServer" present. After a settling time of 3 s, the program's
// CPU time (utime + stime of /proc/<pid>/stat) over S seconds (default 60) as a share of one
// core; N runs (default 1). Ends the program with SIGTERM and prints its exit code. A figure,
// not a test (docs/BENCHMARKS.md).

#include "monitor/QrvGateway.h"
#include "platform/NamedSemaphore.h"
#include "platform/Profile.h"
#include "sim/SimAlarmPanel.h"
#include "tests/support/SpawnedProgram.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// User and system CPU time of a process, from /proc/<pid>/stat; negative when it is gone.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The command name in parentheses may hold blanks: the fields start after its ')'.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stoull(f);
        if (i == 15) stime = std::stoull(f);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60, runs = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    }
    std::printf("| run | idle %d s: program CPU | exit code after SIGTERM |\n|---|---|---|\n", seconds);
    for (int run = 1; run <= runs; ++run) {
        testsupport::TestEnv env;
        SimAlarmPanel panel;   // silent: nothing is ever queued
        env.LinkDevice("COM1", panel.SlavePath());
        platform::Profile("Kestrin").WriteString("Settings", "PathName", env.DataDir().string());
        auto server = platform::NamedSemaphore::Create(QRV_SEMAPHORE_NAME);
        testsupport::SpawnedProgram kestrin({KESTRIN_PATH, "QRV"}, {"QT_QPA_PLATFORM=offscreen"});
        if (!server || !kestrin.Started()) {
            std::fprintf(stderr, "Kestrin did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));   // its start-up is not counted
        const double before = CpuSeconds(kestrin.Pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double after = CpuSeconds(kestrin.Pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::kill(kestrin.Pid(), SIGTERM);
        const int code = kestrin.WaitExit(std::chrono::seconds(20));
        if (before < 0 || after < 0) {
            std::fprintf(stderr, "Kestrin ended early: %s\n", kestrin.Output().c_str());
            return 1;
        }
        std::printf("| %d | %.3f %% | %d |\n", run, 100.0 * (after - before) / wall, code);
        std::fflush(stdout);
    }
    return 0;
}
