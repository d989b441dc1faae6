// The GSM road's exchange over a connected simulated call against the serial road to the same
// simulated controller, in one run: each exchange timed from the call to its return, the
// figure being the ratio of the medians (GSM road to serial road). A program, not a test.

#include "platform/Clock.h"
#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/ControllerFrame.h"
#include "server/dialup/GsmChannels.h"
#include "sim/SimConstants.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "sim/SimModem.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// One simulated door controller is attached both to a serial line linked as COM1 and to a modem
// linked as COM2, so the two roads differ only in how they reach it. The serial link is opened and
// its poll frame encoded first, then one untimed command brings the call up, and after that each
// round times a GSM exchange followed by a serial one. Successful times collect in two lists,
// which Median and Percentile reduce to the printed figures. An exception ends the program with
// exit code 1.
constexpr char NUMBER[] = "0912345678";
constexpr std::uint8_t NODE = SIM_DOOR_NODE;

// Takes its own copy to sort, so the caller's list keeps its order. The list must not be empty;
// with an even count the upper of the two middle values is taken, index 500 of 1000.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Rounds to the nearest index instead of interpolating: 1000 values at p = 0.99 give 989.01 + 0.5,
// cut to index 989. An empty list would wrap size() - 1, so the caller checks for that first.
double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

int Run(int exchanges)
{
    testsupport::TestEnv env;
    auto door = std::make_shared<SimDoorController>(NODE);

    SimLine line;
    line.Attach(door);
    line.Start();
    env.LinkDevice("COM1", line.SlavePath());
    SimModem modem;
    modem.SetAnswer(NUMBER, SimModemAnswer::Connect(std::chrono::milliseconds(50)));
    modem.Attach(NUMBER, door);
    modem.Start();
    env.LinkDevice("COM2", modem.SlavePath());

    // The serial road.
    platform::Profile profile("537Server");
    profile.WriteString("Comm", "Port", "COM1");
    auto share = std::make_unique<ShareBlock>();
    share->networkForm = 1;
    CMcuSio::Parts parts;
    // A plain pointer: share is declared before sio and so is destroyed after it.
    parts.share = share.get();
    auto sio = std::make_unique<CMcuSio>(profile, parts);
    if (sio->OpenLink() != 1 || !sio->SerialOpen()) {
        std::fprintf(stderr, "gsm_bench: COM1 did not open\n");
        return 1;
    }
    const std::uint8_t poll[] = {NODE, 0x25};
    // Encoded once, outside the timing; each SerialTransact(count) below relies on this frame
    // still being in the transmit buffer.
    const std::size_t count = EncodeFrame(poll, sizeof poll, sio->TransmitBuffer(), CMcuSio::BUFFER_SIZE, true);

    // The GSM road, its call dialled once by a command.
    GsmChannels road(nullptr, std::make_shared<platform::SystemClock>(), nullptr,
                     GsmChannels::Table{nullptr, [] { return std::filesystem::path(); }});
    if (!road.Start()) {
        std::fprintf(stderr, "gsm_bench: no port object\n");
        return 1;
    }
    road.Channel(NODE).SetModem(2, NODE);
    road.Channel(NODE).SetDialText(std::string("ATD") + NUMBER);
    std::vector<std::uint8_t> rx(CMcuSio::BUFFER_SIZE);
    const std::uint8_t command[] = {NODE, 0x12};
    // Dialling, with its 50 ms simulated connect delay, happens here so that it does not land in
    // the first timed exchange.
    if (road.Transact(NODE, command, sizeof command, rx.data(), rx.size()) != 1) {
        std::fprintf(stderr, "gsm_bench: the call did not come up\n");
        return 1;
    }

    std::vector<double> gsm, serial;
    int failed = 0;
    for (int i = 0; i < exchanges; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        const int g = road.Transact(NODE, poll, sizeof poll, rx.data(), rx.size());
        auto t1 = std::chrono::steady_clock::now();
        // A failed exchange adds no time to its list, only to the failure count, which can grow by
        // two in a round.
        if (g) gsm.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        t0 = std::chrono::steady_clock::now();
        const int s = sio->SerialTransact(count);
        t1 = std::chrono::steady_clock::now();
        if (s) serial.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        failed += !g + !s;
    }
    road.Channel(NODE).HangUp();
    sio->CloseLink();

    // Median and Percentile need at least one value from each road.
    if (gsm.empty() || serial.empty()) {
        std::fprintf(stderr, "gsm_bench: no exchange succeeded\n");
        return 1;
    }
    const double ratio = Median(gsm) / Median(serial);
    std::printf("exchange from call to return, %d rounds (%d exchanges failed):\n", exchanges, failed);
    std::printf("  GSM road     median %.3f ms  p99 %.3f ms\n", Median(gsm), Percentile(gsm, 0.99));
    std::printf("  serial road  median %.3f ms  p99 %.3f ms\n", Median(serial), Percentile(serial, 0.99));
    std::printf("  ratio GSM / serial %.3f (goal 1.1 or less)\n", ratio);
    // Only failed exchanges make the exit code 1; a ratio above the goal is printed but does not.
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int exchanges = 1000;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--exchanges") == 0) exchanges = std::max(1, std::atoi(argv[i + 1]));
    try {
        return Run(exchanges);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gsm_bench: %s\n", e.what());
        return 1;
    }
}
