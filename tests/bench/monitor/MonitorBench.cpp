// monitor_bench [--seconds S] [--idle-seconds I]
//
// Kestrin's port monitor with the real PeloxComm, loaded from Kestrin's folder as the program
// loads it, in raw mode on a pty.
// 1. Fed: a simulated panel (SimAlarmPanel) prints a counting pattern at 5760 bytes a second
//    (57,600 baud with 8N1) for S seconds (default 60). Every batch the monitor thread hands
//    over is checked against the pattern, counted and added to a RequestLog, as the dialog does
//    with it. Prints the bytes sent and handed over, whether they came in order, and the CPU the
//    monitor used (the process's CPU time less the panel thread's own) as a share of one core.
// 2. Idle: the port open and monitored, nothing arriving (the panel's thread stopped), I seconds
//    (default 20); the process's CPU time as a share of one core.
// Runs in a temporary config folder of its own. Exit 0 when every byte came in order.

#include "monitor/KestrinConnection.h"
#include "monitor/KestrinLibraries.h"
#include "monitor/PortMonitor.h"
#include "monitor/RequestLog.h"
#include "sim/SimAlarmPanel.h"
#include "tests/support/TestEnv.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr unsigned BYTES_PER_SECOND = 5760;
constexpr int PATTERN_MODULUS = 251;   // a prime, so batch borders never line up with it
// After the feed, how long the last bytes may take to come through.
constexpr std::chrono::seconds DRAIN_LIMIT{10};

// The log side of the monitor: checks, counts and logs every batch.
class CountingSink : public MonitorSink {
public:
    void OnMonitorBatch(std::vector<std::uint8_t> bytes) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (std::uint8_t b : bytes) {
            if (b != static_cast<std::uint8_t>(count_ % PATTERN_MODULUS)) inOrder_ = false;
            ++count_;
        }
        ++batches_;
        if (bytes.size() > largest_) largest_ = bytes.size();
        log_.Add(LOG_RECEIVED, bytes.data(), bytes.size());
    }
    void OnRecordsHeldBack(bool) override {}
    void OnRecordsDropped(std::uint64_t) override {}
    std::uint64_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }
    bool InOrder() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return inOrder_;
    }
    std::uint64_t Batches() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return batches_;
    }
    std::size_t Largest() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return largest_;
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t count_ = 0, batches_ = 0;
    std::size_t largest_ = 0;
    bool inOrder_ = true;
    RequestLog log_;
};

std::chrono::nanoseconds ProcessCpu()
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    auto tv = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return tv(ru.ru_utime) + tv(ru.ru_stime);
}

// CPU nanoseconds of each thread of the process, by thread id, with its name.
std::map<std::string, std::uint64_t> ThreadCpu()
{
    std::map<std::string, std::uint64_t> out;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream stat(task.path() / "schedstat"), comm(task.path() / "comm");
        std::uint64_t ns = 0;
        std::string name;
        stat >> ns;
        std::getline(comm, name);
        out[task.path().filename().string() + " " + name] = ns;
    }
    return out;
}

double Percent(std::chrono::nanoseconds cpu, SteadyClock::duration wall)
{
    return 100.0 * std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count();
}

int Arg(int argc, char** argv, const char* name, int def)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return def;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = Arg(argc, argv, "--seconds", 60);
    const int idleSeconds = Arg(argc, argv, "--idle-seconds", 20);
    testsupport::TestEnv env;
    // Only the panel's port exists, whatever serial ports the machine has.
    for (int n = 1; n <= 10; ++n) env.LinkDevice("COM" + std::to_string(n), env.Root() / "no-such-device");
    std::string message;
    auto libs = KestrinLibraries::Load(KESTRIN_DIR, message);
    if (!libs) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    SimAlarmPanel panel;
    env.LinkDevice("COM1", panel.SlavePath());
    KestrinConnection connection(libs->Api());
    if (!connection.CreateObjects().empty()) return 1;
    connection.ChoosePort(0);
    auto sink = std::make_shared<CountingSink>();
    PortMonitor monitor(connection, sink, std::make_shared<platform::SystemClock>());
    MonitorSettings raw;
    raw.baud = 57600;
    if (monitor.OnStartStopMonitor(raw).outcome != MonitorStart::Started) {
        std::fprintf(stderr, "monitoring did not start\n");
        return 1;
    }

    // 1. Fed.
    const std::uint64_t total = static_cast<std::uint64_t>(BYTES_PER_SECOND) * static_cast<std::uint64_t>(seconds);
    std::string pattern(total, '\0');
    for (std::uint64_t i = 0; i < total; ++i) pattern[i] = static_cast<char>(i % PATTERN_MODULUS);
    panel.SetPace(BYTES_PER_SECOND);
    panel.Send(pattern);
    const auto cpu0 = ProcessCpu();
    const auto start = SteadyClock::now();
    panel.Start();
    while (sink->Count() < total && SteadyClock::now() - start < std::chrono::seconds(seconds) + DRAIN_LIMIT)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto wall = SteadyClock::now() - start;
    const auto cpu = ProcessCpu() - cpu0 - panel.ThreadCpuTime();
    const bool allInOrder = sink->Count() == total && sink->InOrder();
    std::printf("fed: %d s at %u bytes/s: sent %llu, handed over %llu in %llu batches (largest %zu), %s\n", seconds,
                BYTES_PER_SECOND, static_cast<unsigned long long>(panel.BytesWritten()),
                static_cast<unsigned long long>(sink->Count()), static_cast<unsigned long long>(sink->Batches()),
                sink->Largest(), allInOrder ? "all in order" : "NOT ALL IN ORDER");
    std::printf("fed: wall %.2f s, monitor CPU %.3f %% of one core\n", std::chrono::duration<double>(wall).count(),
                Percent(cpu, wall));

    // 2. Idle.
    panel.Stop();
    const auto threads0 = ThreadCpu();
    const auto idleCpu0 = ProcessCpu();
    const auto idleStart = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto idleWall = SteadyClock::now() - idleStart;
    const auto idleCpu = ProcessCpu() - idleCpu0;
    std::printf("idle: %d s with the port open and monitored, process CPU %.3f %% of one core\n", idleSeconds,
                Percent(idleCpu, idleWall));
    for (const auto& [thread, ns] : ThreadCpu()) {
        const auto before = threads0.count(thread) ? threads0.at(thread) : 0;
        std::printf("idle:   thread %s: %.3f %%\n", thread.c_str(),
                    Percent(std::chrono::nanoseconds(ns - before), idleWall));
    }

    monitor.StopMonitor();
    return allInOrder ? 0 : 1;
}
