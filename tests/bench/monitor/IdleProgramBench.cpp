// kestrin_idle_bench [--seconds S] [--runs N] [--program PATH]
//
// The whole Kestrin program idle with a monitored port: the real binary, offscreen, started
// with QRV (so it monitors COM1 at once, the tray animation running) on a pty where a silent
// alarm panel sits, with "McuMsgServer" present. After a settling time of 3 s, the program's
// CPU time (the sum of its threads' scheduler counts) over S seconds (default 60) as a share of one
// core, and each thread's share; N runs (default 1). Ends the program with SIGTERM and prints
// its exit code. PATH: another Kestrin binary (with its libraries beside it) to compare. A
// figure, not a test (docs/BENCHMARKS.md).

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
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// CPU seconds of each thread of the process, by "id name", from the scheduler's own count
// (/proc/<pid>/task/<tid>/schedstat, in nanoseconds: the clock ticks of stat are too coarse
// for a thousandth of a core).
std::map<std::string, double> ThreadCpu(pid_t pid)
{
    std::map<std::string, double> out;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream comm(task.path() / "comm"), stat(task.path() / "schedstat");
        std::string name;
        std::getline(comm, name);
        unsigned long long ns = 0;
        if (stat >> ns) out[task.path().filename().string() + " " + name] = static_cast<double>(ns) / 1e9;
    }
    return out;
}

double Total(const std::map<std::string, double>& threads)
{
    double sum = 0;
    for (const auto& [thread, cpu] : threads) sum += cpu;
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60, runs = 1;
    std::string program = KESTRIN_PATH;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--program") == 0) program = argv[i + 1];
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
        testsupport::SpawnedProgram kestrin({program, "QRV"}, {"QT_QPA_PLATFORM=offscreen"});
        if (!server || !kestrin.Started()) {
            std::fprintf(stderr, "Kestrin did not start\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));   // its start-up is not counted
        const auto threadsBefore = ThreadCpu(kestrin.Pid());
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const auto threadsAfter = ThreadCpu(kestrin.Pid());
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ::kill(kestrin.Pid(), SIGTERM);
        const int code = kestrin.WaitExit(std::chrono::seconds(20));
        if (threadsBefore.empty() || threadsAfter.empty()) {
            std::fprintf(stderr, "Kestrin ended early: %s\n", kestrin.Output().c_str());
            return 1;
        }
        std::printf("| %d | %.3f %% | %d |\n", run, 100.0 * (Total(threadsAfter) - Total(threadsBefore)) / wall, code);
        for (const auto& [thread, cpu] : threadsAfter) {
            const auto was = threadsBefore.find(thread);
            std::printf("|   thread %s | %.3f %% | |\n", thread.c_str(),
                        100.0 * (cpu - (was == threadsBefore.end() ? 0.0 : was->second)) / wall);
        }
        std::fflush(stdout);
    }
    return 0;
}
