// Two figures, in one run: (1) a TCP/IP exchange through the road (TcpLink::Transact, what
// CMcuSio::TcpTransact calls) against the loopback simulator, over a bare socket round trip
// with the same bytes to the same simulated node; (2) the cost of appending one row to the
// error log workbook when it holds 10 rows and when it holds 100,000.

#include "platform/SocketKit.h"
#include "platform/workbook/Workbook.h"
#include "protocol/ControllerFrame.h"
#include "server/tcp/TcpLink.h"
#include "sim/SimDoorController.h"
#include "sim/SimTcpServer.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Twenty rounds of 500 pairs give 10,000 timed exchanges for each path. Each round is reduced to
// its own median, so a disturbed round shows in the printed range without pulling the final figure
// far.
constexpr int ROUNDS = 20;
constexpr int EXCHANGES_PER_ROUND = 500;
constexpr int WARM_UP = 200;
// Each measured append leaves its row in the file, so the workbook grows while it is timed: from
// 10 to 2,010 rows, and from 100,000 to 102,000.
constexpr int APPENDS = 2000;
// The same value as INADDR_LOOPBACK, in host byte order. It goes to Transact unconverted, while
// BareConnect applies htonl itself.
constexpr std::uint32_t LOOPBACK = 0x7F000001;

// Works on its own copy, so the caller's order is kept. For an even count it takes the upper of
// the two middle values: with 500 samples that is index 250, the 251st smallest. The vector must
// not be empty, since index 0 would then be out of range.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// A plain blocking connection with the same socket options as the kit's.
int BareConnect(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return -1;
    return fd;
}

// Writes the request and reads until the whole reply frame (LEN + 2 bytes) is in.
bool BareExchange(int fd, const std::uint8_t* request, std::size_t count, std::uint8_t* rx)
{
    // MSG_NOSIGNAL makes a send to a closed peer return an error, where a SIGPIPE would end the
    // whole benchmark.
    if (::send(fd, request, count, MSG_NOSIGNAL) != static_cast<ssize_t>(count)) return false;
    std::size_t got = 0;
    // LEN is the second byte, so rx[1] may be looked at only once two bytes are in. With LEN 6 the
    // loop ends at 8 bytes, however many pieces they come in.
    while (got < 2 || got < static_cast<std::size_t>(rx[1]) + 2) {
        // The caller's buffer must hold at least 256 bytes. The largest reply that can complete
        // has LEN 254, which fills it exactly.
        const ssize_t n = ::recv(fd, rx + got, 256 - got, 0);
        // Zero means that the peer closed the connection and a negative value means an error.
        // Either one counts as a failed exchange.
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

int TcpFigure()
{
    SimTcpServer sim;
    // The port comes from the simulator and is used by both paths, so that they talk to the same
    // node. Port 0 is treated below as a failure to serve.
    const std::uint16_t port = sim.Serve(std::make_shared<SimDoorController>(1));
    sim.Start();
    InetInitialize();
    TcpLink link;
    const int bare = BareConnect(port);
    if (port == 0 || bare < 0) {
        std::fprintf(stderr, "tcp_bench: no simulator\n");
        return 1;
    }
    const std::uint8_t poll[] = {1, 0x25};
    std::array<std::uint8_t, 16> request{};
    // The frame is encoded once, ahead of the timing. Both paths send these same bytes, and the
    // cost of encoding is in neither figure.
    const std::size_t count = EncodeFrame(poll, sizeof poll, request.data(), request.size(), true);
    std::array<std::uint8_t, 8192> rx{};

    int failed = 0;
    // Warm-up exchanges are not timed, but their failures are counted, so one failed warm-up is
    // enough to make the function return 1.
    for (int i = 0; i < WARM_UP; ++i) {
        failed += !link.Transact(request.data(), count, LOOPBACK, port, 1, rx.data(), rx.size());
        failed += !BareExchange(bare, request.data(), count, rx.data());
    }
    std::vector<double> roadUs, bareUs, ratios;
    for (int r = 0; r < ROUNDS; ++r) {
        std::vector<double> road, plain;
        // The two paths alternate within one loop, so a change in machine load during a round
        // falls on both medians and largely cancels in their ratio.
        for (int i = 0; i < EXCHANGES_PER_ROUND; ++i) {
            auto t0 = Clock::now();
            failed += !link.Transact(request.data(), count, LOOPBACK, port, 1, rx.data(), rx.size());
            // One reading of the clock ends the first span and starts the second. The samples are
            // stored only after t2, which keeps the vector growth out of both spans.
            auto t1 = Clock::now();
            failed += !BareExchange(bare, request.data(), count, rx.data());
            auto t2 = Clock::now();
            road.push_back(Micros(t1 - t0));
            plain.push_back(Micros(t2 - t1));
        }
        const double mr = Median(road), mb = Median(plain);
        roadUs.push_back(mr);
        bareUs.push_back(mb);
        // The ratio is formed per round, for example 60 us over 40 us gives 1.50. The printed
        // ratio is the median of these, so it can differ from the quotient of the two printed
        // medians.
        ratios.push_back(mr / mb);
    }
    ::close(bare);
    InetUninitialize();
    std::printf("TCP/IP exchange, %d rounds of %d, medians per round (failed: %d)\n", ROUNDS, EXCHANGES_PER_ROUND, failed);
    std::printf("  road (TcpLink::Transact)   %8.1f us  (rounds %.1f .. %.1f)\n", Median(roadUs),
                *std::min_element(roadUs.begin(), roadUs.end()), *std::max_element(roadUs.begin(), roadUs.end()));
    std::printf("  bare socket round trip     %8.1f us  (rounds %.1f .. %.1f)\n", Median(bareUs),
                *std::min_element(bareUs.begin(), bareUs.end()), *std::max_element(bareUs.begin(), bareUs.end()));
    std::printf("  ratio road / bare          %8.2f     (rounds %.2f .. %.2f)\n", Median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return failed == 0 ? 0 : 1;
}

std::vector<platform::WorkbookCell> Row(int i)
{
    return {platform::WorkbookCell::Text("2024-05-17 08:30:15"),
            platform::WorkbookCell::Text("(02)192.168.1." + std::to_string(i % 250) + ":(8004274D)Connection refused")};
}

// Median cost of one append to a workbook that starts with `rows` rows.
double AppendCost(const std::filesystem::path& file, int rows)
{
    // Every call reuses the same path, so the workbook left by the call before must go first.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(file);
    platform::WorkbookSheet sheet{"TCPERROR", {"Time", "Message"}, {}};
    // The starting rows are gathered in memory and written by one CreateWorkbook call, outside the
    // timed part.
    for (int i = 0; i < rows; ++i) sheet.rows.push_back(Row(i));
    if (!platform::CreateWorkbook(file, sheet)) return -1;
    std::vector<double> us;
    for (int i = 0; i < APPENDS; ++i) {
        const auto t0 = Clock::now();
        // Building the row lies inside the timed span as well. That cost is the same for both
        // sizes, as the same rows are appended.
        if (!platform::AppendWorkbookRow(file, "TCPERROR", Row(i))) return -1;
        us.push_back(Micros(Clock::now() - t0));
    }
    return Median(us);
}

int WorkbookFigure()
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    const auto file = env.DataDir() / "TCPError.xls";
    double small = 0, large = 0;
    std::vector<double> ratios;
    for (int r = 0; r < 5; ++r) {
        small = AppendCost(file, 10);
        // The size has to be read now, because the next AppendCost call deletes the file.
        const auto size10 = std::filesystem::file_size(file);
        large = AppendCost(file, 100000);
        const auto size100k = std::filesystem::file_size(file);
        // AppendCost reports failure as -1. Refusing zero too keeps the division below defined.
        if (small <= 0 || large <= 0) {
            std::fprintf(stderr, "tcp_bench: append failed\n");
            return 1;
        }
        ratios.push_back(large / small);
        if (r == 0)
            std::printf("Workbook append (%d appends each, medians; files after them %ju and %ju bytes)\n", APPENDS,
                        static_cast<std::uintmax_t>(size10), static_cast<std::uintmax_t>(size100k));
        std::printf("  round %d: at 10 rows %6.1f us, at 100,000 rows %6.1f us, ratio %.2f\n", r + 1, small, large,
                    large / small);
    }
    std::printf("  ratio 100,000 / 10 rows, median of rounds: %.2f\n", Median(ratios));
    return 0;
}

} // namespace

int main()
{
    // Both figures are run before either result is looked at, so a failed TCP/IP part does not
    // suppress the workbook part.
    const int a = TcpFigure();
    const int b = WorkbookFigure();
    return a || b;
}
