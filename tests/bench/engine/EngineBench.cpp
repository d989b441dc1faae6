// What the engine's request path and link thread cost, in three figures:
//  1. the request-path overhead: CMcuSio::Transact through mailbox 0 and the link thread
//     against a road that answers at once (median, p99);
//  2. Transact against the simulator on a pty over a direct SerialTransact on the same line,
//     as a ratio of medians in one run (blocks of each, interleaved);
//  3. the idle cost: the process's CPU time over 10 s with the link thread running and
//     polling off.
// Run by hand, not a test.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/ControllerFrame.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/engine/EngineFakes.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Buffer = std::array<std::uint8_t, REQUEST_BUFFER_SIZE>;

constexpr int INSTANT_REQUESTS = 5000;
constexpr int PTY_BLOCKS = 4;
constexpr int PTY_BLOCK_SIZE = 50;
constexpr auto IDLE_SPAN = std::chrono::seconds(10);
constexpr auto START_LIMIT = std::chrono::seconds(10);

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// An engine in the test environment's folders, started, its thread running, polling off.
std::unique_ptr<CMcuSio> StartEngine(const testsupport::TestEnv& env, CMcuSio::Parts parts)
{
    platform::Profile profile("537Server");
    profile.WriteString("Files", "Path", env.DataDir().string());
    profile.WriteString("Files", "UserMap", "VelmorShare.map");
    profile.WriteString("Comm", "Port", "COM1");
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    if (sio->OpenLink() != 1 || sio->Start() != 1) return nullptr;
    sio->SetPollOn(false);
    if (sio->RunLinkThread() != 1) return nullptr;
    // The thread's first pass comes after its start wait; a request posted earlier waits too.
    const auto until = Clock::now() + START_LIMIT;
    Buffer req{0, SIM_DOOR_NODE, 0x25}, rep{};
    while (Clock::now() < until)
        if (sio->Transact(2, req, rep) == 1) return sio;
    return nullptr;
}

int InstantRoad()
{
    testsupport::TestEnv env;
    auto road = std::make_shared<enginefakes::ScriptedRoad>();
    road->Standing(SIM_DOOR_NODE, "01 01");
    CMcuSio::Parts parts;
    parts.opener = std::make_shared<enginefakes::ScriptedOpener>(road);
    parts.sleeper = std::make_shared<enginefakes::NoSleep>();
    auto sio = StartEngine(env, parts);
    if (!sio) {
        std::fprintf(stderr, "engine_bench: the engine did not start\n");
        return 1;
    }
    std::vector<double> ms;
    ms.reserve(INSTANT_REQUESTS);
    int failed = 0;
    for (int i = 0; i < INSTANT_REQUESTS; ++i) {
        Buffer req{0, SIM_DOOR_NODE, 0x25}, rep{};
        const auto t0 = Clock::now();
        const int good = sio->Transact(2, req, rep);
        ms.push_back(Ms(Clock::now() - t0));
        failed += good ? 0 : 1;
    }
    sio->Stop();
    std::printf("request path, Transact through the link thread against an instant road, %d requests (%d failed):\n",
                INSTANT_REQUESTS, failed);
    std::printf("  median %.3f ms  p99 %.3f ms  max %.3f ms\n", Percentile(ms, 0.5), Percentile(ms, 0.99),
                Percentile(ms, 1.0));
    return failed == 0 ? 0 : 1;
}

int SimulatorRatio()
{
    testsupport::TestEnv env;
    SimLine sim;
    sim.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());
    auto sio = StartEngine(env, CMcuSio::Parts{});
    if (!sio) {
        std::fprintf(stderr, "engine_bench: the engine did not start on the simulator\n");
        return 1;
    }

    std::vector<double> viaThread, direct;
    int failed = 0;
    for (int block = 0; block < PTY_BLOCKS; ++block) {
        for (int i = 0; i < PTY_BLOCK_SIZE; ++i) {
            Buffer req{0, SIM_DOOR_NODE, 0x25}, rep{};
            const auto t0 = Clock::now();
            failed += sio->Transact(2, req, rep) == 1 ? 0 : 1;
            viaThread.push_back(Ms(Clock::now() - t0));
        }
        // The same exchange made directly, with the link thread paused (it only sleeps then).
        if (!sio->PauseLinkThread(std::chrono::seconds(10))) {
            std::fprintf(stderr, "engine_bench: the link thread did not pause\n");
            return 1;
        }
        for (int i = 0; i < PTY_BLOCK_SIZE; ++i) {
            const std::uint8_t poll[] = {SIM_DOOR_NODE, 0x25};
            const auto t0 = Clock::now();
            const std::size_t count = EncodeFrame(poll, sizeof poll, sio->TransmitBuffer(), CMcuSio::BUFFER_SIZE, true);
            failed += sio->SerialTransact(count) == 1 ? 0 : 1;
            direct.push_back(Ms(Clock::now() - t0));
        }
        sio->ResumeLinkThread();
    }
    sio->Stop();
    sio->CloseLink();
    sim.Stop();

    const double t = Percentile(viaThread, 0.5), d = Percentile(direct, 0.5);
    std::printf("simulator on a pty, %d x %d exchanges each way (%d failed):\n", PTY_BLOCKS, PTY_BLOCK_SIZE, failed);
    std::printf("  Transact median %.2f ms (p99 %.2f)  SerialTransact median %.2f ms (p99 %.2f)  ratio %.3f\n", t,
                Percentile(viaThread, 0.99), d, Percentile(direct, 0.99), t / d);
    return failed == 0 ? 0 : 1;
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Idle()
{
    testsupport::TestEnv env;
    auto road = std::make_shared<enginefakes::ScriptedRoad>();
    road->Standing(SIM_DOOR_NODE, "01 01");
    CMcuSio::Parts parts;
    parts.opener = std::make_shared<enginefakes::ScriptedOpener>(road);
    auto sio = StartEngine(env, parts);
    if (!sio) {
        std::fprintf(stderr, "engine_bench: the engine did not start\n");
        return 1;
    }
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(IDLE_SPAN);
    const double cpu = CpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    sio->Stop();
    std::printf("idle, polling off, poll interval %d ms, %.1f s: CPU %.2f ms = %.4f %% of one core\n",
                sio->PollInterval(), wall, cpu * 1e3, 100.0 * cpu / wall);
    return 0;
}

} // namespace

int main()
{
    try {
        int rc = InstantRoad();
        rc |= SimulatorRatio();
        rc |= Idle();
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_bench: %s\n", e.what());
        return 1;
    }
}
