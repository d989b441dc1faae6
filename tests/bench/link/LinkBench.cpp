// How long the serial road takes to hand back a reply: from the simulator's writing of the
// reply's last byte to SerialTransact's return, over 1,000 exchanges on a pty. The port's 35 ms
// silence rule, which ends the read, is the floor; the rest is the road's own overhead.

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/ControllerFrame.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Run sends the same encoded poll over and over through SerialTransact and notes the time as soon
// as it returns. The simulator, in the same process, keeps the moment its last reply ended, and
// the difference between the two is one sample. The samples are sorted once after the loop, and
// the figures are then read from them by position.
constexpr int EXCHANGES = 1000;

// Expects a sorted list with at least one value. The index is rounded to the nearest: 1000 samples
// at p = 0.5 give 499.5 + 0.5, index 500.
double Percentile(const std::vector<double>& sorted, double p)
{
    const auto i = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

int Run()
{
    testsupport::TestEnv env;
    SimLine sim;
    sim.Attach(std::make_shared<SimDoorController>(SIM_DOOR_NODE));
    sim.Start();
    env.LinkDevice("COM1", sim.SlavePath());
    platform::Profile profile("537Server");
    profile.WriteString("Comm", "Port", "COM1");

    auto share = std::make_unique<ShareBlock>();
    share->networkForm = 1;
    CMcuSio::Parts parts;
    parts.share = share.get();
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    if (sio->OpenLink() != 1 || !sio->SerialOpen()) {
        std::fprintf(stderr, "link_bench: COM1 did not open\n");
        return 1;
    }

    const std::uint8_t poll[] = {SIM_DOOR_NODE, 0x25};
    // The frame is built once, so every exchange depends on it staying in the transmit buffer.
    const std::size_t count = EncodeFrame(poll, sizeof poll, sio->TransmitBuffer(), CMcuSio::BUFFER_SIZE, true);

    std::vector<double> ms;
    ms.reserve(EXCHANGES);
    int failed = 0;
    for (int i = 0; i < EXCHANGES; ++i) {
        const int good = sio->SerialTransact(count);
        // Taken before the result is tested, so that no other work counts as the road's time.
        const auto returned = std::chrono::steady_clock::now();
        if (!good) {
            ++failed;
            // A failed exchange has no reply end of its own to measure from, so it gives no
            // sample.
            continue;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(returned - sim.LastReplyEnd()).count());
    }
    sio->CloseLink();
    sim.Stop();

    if (ms.empty()) {
        std::fprintf(stderr, "link_bench: no exchange succeeded\n");
        return 1;
    }
    // Percentile, front() and back() below all depend on this order.
    std::sort(ms.begin(), ms.end());
    std::printf("serial road, reply's last byte to SerialTransact's return, %zu exchanges (%d failed):\n",
                ms.size(), failed);
    std::printf("  median %.2f ms  p99 %.2f ms  min %.2f ms  max %.2f ms\n", Percentile(ms, 0.5),
                Percentile(ms, 0.99), ms.front(), ms.back());
    return failed == 0 ? 0 : 1;
}

} // namespace

int main()
{
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "link_bench: %s\n", e.what());
        return 1;
    }
}
