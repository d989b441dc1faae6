// peloxcomm_bench [--exchanges N] [--idle-seconds S]
//
// 1. Framed reply recognition: N polls (default 1000) to a simulated door controller on a pty;
//    for each, the time from the simulator's write of the reply's last byte to the return of
//    ReadWritePComm. Prints median, p99, min and max.
// 2. Idle port: one port open on a pty that stays silent, S seconds (default 10); the CPU time
//    the process used meanwhile (getrusage) and the reader thread's own (/proc/self/task/<id>/
//    schedstat, in nanoseconds), as a share of one core.
// Runs in a temporary config folder of its own.

#include "serial/include/PeloxComm.h"
#include "protocol/CommandCodes.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

int RunRecognition(const testsupport::TestEnv& env, int exchanges)
{
    SimLine line;
    line.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    env.LinkDevice("COM1", line.SlavePath());
    line.Start();
    PeloxPort* port = CreatePPort();
    if (!port || OpenPComm(port, 0) != 1) {
        std::fprintf(stderr, "cannot open the simulated port\n");
        return 1;
    }
    const std::uint8_t poll[] = {SIM_DOOR_NODE, CMD_POLL_EVENT};
    std::vector<double> lat;
    lat.reserve(static_cast<std::size_t>(exchanges));
    int failed = 0;
    for (int i = 0; i < exchanges; ++i) {
        std::uint8_t reply[SP_MAX_FRAMED_REPLY];
        std::uint16_t count = sizeof poll;
        const int ok = ReadWritePComm(port, poll, reply, &count);
        const auto back = Clock::now();
        if (ok != 1) {
            ++failed;
            continue;
        }
        lat.push_back(Ms(back - line.LastReplyEnd()));
    }
    DeletePPort(port);
    line.Stop();
    if (lat.empty()) {
        std::fprintf(stderr, "no exchange succeeded\n");
        return 1;
    }
    std::sort(lat.begin(), lat.end());
    const auto at = [&](double q) { return lat[std::min(lat.size() - 1, static_cast<std::size_t>(q * static_cast<double>(lat.size())))]; };
    std::printf("framed reply recognition over %zu exchanges (%d failed):\n", lat.size(), failed);
    std::printf("  median %.3f ms   p99 %.3f ms   min %.3f ms   max %.3f ms\n", at(0.5), at(0.99), lat.front(),
                lat.back());
    return failed ? 1 : 0;
}

// CPU time one thread of this process has run, in seconds (/proc schedstat: nanoseconds).
double ThreadCpuSeconds(const std::string& tid)
{
    std::ifstream in("/proc/self/task/" + tid + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return static_cast<double>(ns) / 1e9;
}

std::vector<std::string> Threads()
{
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator("/proc/self/task")) out.push_back(e.path().filename().string());
    return out;
}

double ProcessCpuSeconds(long* wakeups)
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    if (wakeups) *wakeups = ru.ru_nvcsw;
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

int RunIdle(const testsupport::TestEnv& env, int seconds)
{
    // A silent pty: nothing answers, nothing is sent.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    char name[128];
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        std::fprintf(stderr, "no pty\n");
        return 1;
    }
    env.LinkDevice("COM2", name);
    const auto before = Threads();
    PeloxPort* port = CreatePPort();
    if (!port || OpenPComm(port, 1) != 1) {
        std::fprintf(stderr, "cannot open the idle port\n");
        return 1;
    }
    std::string reader;
    for (const auto& t : Threads())
        if (std::find(before.begin(), before.end(), t) == before.end()) reader = t;

    long wake0 = 0, wake1 = 0;
    const double cpu0 = ProcessCpuSeconds(&wake0);
    const double reader0 = reader.empty() ? 0 : ThreadCpuSeconds(reader);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu1 = ProcessCpuSeconds(&wake1);
    const double reader1 = reader.empty() ? 0 : ThreadCpuSeconds(reader);
    DeletePPort(port);
    ::close(master);

    std::printf("idle open port over %.1f s:\n", wall);
    std::printf("  process CPU %.4f s = %.4f%% of one core (voluntary context switches %ld)\n", cpu1 - cpu0,
                100.0 * (cpu1 - cpu0) / wall, wake1 - wake0);
    std::printf("  reader thread CPU %.6f s = %.5f%% of one core\n", reader1 - reader0,
                100.0 * (reader1 - reader0) / wall);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int exchanges = 1000, idleSeconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--exchanges") == 0) exchanges = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--idle-seconds") == 0) idleSeconds = std::max(1, std::atoi(argv[i + 1]));
    }
    try {
        testsupport::TestEnv env;
        const int a = RunRecognition(env, exchanges);
        const int b = RunIdle(env, idleSeconds);
        return a || b;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "peloxcomm_bench: %s\n", e.what());
        return 1;
    }
}
