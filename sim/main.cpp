// pelox-sim: simulated controllers on a pty linked as a COM port in the devices folder.
// Prints "slave <path>", "link <path>" and "ready", then serves the line and reads commands
// from stdin (sim/SimConsole.h) until SIGINT or SIGTERM; then it stops the line and removes
// the link it made. Exit 0 after a clean stop, 1 when it cannot run, 2 for bad arguments.

#include "platform/RuntimeDir.h"
#include "sim/SimAlarmPanel.h"
#include "sim/SimConsole.h"
#include "sim/SimDoorEvent.h"
#include "sim/SimInstallation.h"
#include "sim/SimLine.h"
#include "sim/SimOptions.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The main loop looks at its descriptors at least this often.
constexpr std::chrono::milliseconds MAIN_POLL_TIMEOUT{1000};
// A command line longer than this is refused and skipped.
constexpr std::size_t MAX_COMMAND_LINE = 4096;
// The alarm panel of --panel prints a record this often.
constexpr std::chrono::seconds PANEL_RECORD_INTERVAL{5};

platform::LocalTime LocalTimeSecondsAgo(int seconds)
{
    const std::time_t t = std::time(nullptr) - seconds;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    platform::LocalTime lt;
    lt.year = tm.tm_year + 1900;
    lt.month = tm.tm_mon + 1;
    lt.day = tm.tm_mday;
    lt.hour = tm.tm_hour;
    lt.minute = tm.tm_min;
    lt.second = tm.tm_sec;
    lt.weekday = tm.tm_wday + 1;
    return lt;
}

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Points `link` at `target`, replacing an old symlink through a rename; never a file.
bool MakeLink(const fs::path& link, const fs::path& target, std::string& error)
{
    std::error_code ec;
    fs::create_directories(link.parent_path(), ec);
    const auto st = fs::symlink_status(link, ec);
    if (fs::exists(st) && !fs::is_symlink(st)) {
        error = link.string() + " exists and is not a symlink; not replacing it";
        return false;
    }
    const fs::path tmp = link.string() + ".pelox-sim-" + std::to_string(::getpid());
    fs::remove(tmp, ec);
    fs::create_symlink(target, tmp, ec);
    if (!ec) fs::rename(tmp, link, ec);
    if (ec) {
        fs::remove(tmp, ec);
        error = "cannot link " + link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Removes `link` when it still points at `target` (another run may have taken it over).
void RemoveLink(const fs::path& link, const fs::path& target)
{
    if (link.empty()) return;
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == target) fs::remove(link, ec);
}

// Reads what stdin has, runs each complete line; false at end of input.
bool ServeInput(SimInstallation& sim, std::string& pending)
{
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        const std::string answer = line.size() > MAX_COMMAND_LINE ? "error: line too long"
                                                                   : RunSimCommand(sim, line, LocalTimeSecondsAgo(0));
        if (!answer.empty()) Say(answer);
    }
    if (pending.size() > MAX_COMMAND_LINE) {
        pending.clear();
        Say("error: line too long");
    }
    return true;
}

int Run(const SimOptions& options)
{
    // Signals are taken through a signalfd; block them before any thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    const int sigFd = ::signalfd(-1, &signals, SFD_CLOEXEC);
    if (sigFd < 0) {
        std::fprintf(stderr, "pelox-sim: no signalfd\n");
        return 1;
    }

    SimLine line;
    SimInstallation sim(line, options);
    for (const auto& e : options.events) {
        auto door = sim.Door(e.at);
        for (int i = 0; door && i < e.count; ++i) {
            SimDoorEvent fields;
            fields.user = static_cast<std::uint16_t>(SIM_EVENT_USER + i);
            door->PushEvent(MakeDoorEventData(LocalTimeSecondsAgo(e.count - 1 - i), fields));
        }
    }

    const fs::path devices = platform::DevicesDir();
    const fs::path link = devices / options.port;
    std::string error = "no devices folder (set XDG_CONFIG_HOME or HOME)";
    if (devices.empty() || !MakeLink(link, line.SlavePath(), error)) {
        std::fprintf(stderr, "pelox-sim: %s\n", error.c_str());
        ::close(sigFd);
        return 1;
    }
    // Whatever ends the run from here on, the link goes with it.
    struct LinkGuard {
        const fs::path& link;
        const fs::path& target;
        ~LinkGuard() { RemoveLink(link, target); }
    };
    LinkGuard guard{link, line.SlavePath()};
    std::unique_ptr<SimAlarmPanel> panel;
    fs::path panelLink, panelTarget;
    if (!options.panel.empty()) {
        panel = std::make_unique<SimAlarmPanel>();
        panelLink = devices / options.panel;
        panelTarget = panel->SlavePath();
        if (!MakeLink(panelLink, panelTarget, error)) {
            std::fprintf(stderr, "pelox-sim: %s\n", error.c_str());
            ::close(sigFd);
            return 1;
        }
    }
    LinkGuard panelGuard{panelLink, panelTarget};
    line.Start();
    if (panel) panel->Start();
    Say("slave " + line.SlavePath().string());
    Say("link " + link.string());
    if (panel) Say("panel " + panelLink.string());
    Say("ready");

    std::string pending;
    bool inputOpen = true;
    int panelRecords = 0;
    auto nextRecord = std::chrono::steady_clock::now();
    for (;;) {
        if (panel && std::chrono::steady_clock::now() >= nextRecord) {
            const platform::LocalTime t = LocalTimeSecondsAgo(0);
            SimQrvRecord r;
            r.year = t.year, r.month = t.month, r.day = t.day;
            r.hour = t.hour, r.minute = t.minute, r.second = t.second;
            r.number = std::to_string(++panelRecords % 10000000);
            panel->SendRecord(r);
            nextRecord += PANEL_RECORD_INTERVAL;
        }
        pollfd p[2] = {{sigFd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        if (::poll(p, 2, static_cast<int>(MAIN_POLL_TIMEOUT.count())) < 0 && errno != EINTR) break;
        if (p[0].revents & POLLIN) break;
        if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) inputOpen = ServeInput(sim, pending);
    }
    if (panel) panel->Stop();
    line.Stop();
    ::close(sigFd);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(args, options, error)) {
        std::fprintf(stderr, "pelox-sim: %s\n%s", error.c_str(), SimUsage().c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelox-sim: %s\n", e.what());
        return 1;
    }
}
