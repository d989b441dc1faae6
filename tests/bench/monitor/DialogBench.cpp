// kestrin_dialog_bench [--seconds S]
//
// The whole program's share of the fed figure: Kestrin's dialog (offscreen) monitoring COM1 raw
// at 57,600 baud while a simulated panel prints 5760 bytes a second for S seconds (default 60);
// every batch becomes a log line in the log box. Prints the process's CPU time less the panel
// thread's own, as a share of one core, and the log's last line. Run it with
// QT_QPA_PLATFORM=offscreen.

#include "monitor/CKestrinDlg.h"
#include "monitor/KestrinLibraries.h"
#include "monitor/KestrinMessages.h"
#include "sim/SimAlarmPanel.h"
#include "tests/support/RecordingKestrinMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Measures what the dialog costs while a simulated panel feeds it, by taking CPU snapshots on both
// sides of the Qt event loop and dividing the difference by the wall time. A temporary folder
// tree, reached through the XDG variables, maps the COM names, so it has to exist before the
// dialog is built. The panel runs inside the same process, which is why its thread's time is taken
// off the process total. The data is queued first, then monitoring is switched on, then the
// snapshots are taken, and only then is the panel started.
std::chrono::nanoseconds ProcessCpu()
{
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    auto tv = [](const timeval& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec); };
    return tv(ru.ru_utime) + tv(ru.ru_stime);
}

// CPU nanoseconds of each thread of the process, by "id name".
std::map<std::string, std::uint64_t> ThreadCpu()
{
    std::map<std::string, std::uint64_t> out;
    // The thread id in the key keeps threads of the same name apart. The first number in schedstat
    // is the time spent on the CPU in nanoseconds; if it cannot be read, the entry stays 0.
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

fs::path MakeConfig()
{
    // mkdtemp replaces the six X characters in place, so it needs this writable string, which
    // afterwards holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "kestrin-dialog-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    const fs::path root = tmpl;
    fs::create_directories(root / "config" / "PELOX" / "devices");
    fs::create_directories(root / "runtime");
    fs::permissions(root / "runtime", fs::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    // COM2 to COM10 lead to a path that does not exist, so no real device is opened through these
    // links; main links COM1 once the panel has its pty.
    for (int n = 2; n <= 10; ++n) fs::create_symlink(root / "no-such-device", root / "config/PELOX/devices" / ("COM" + std::to_string(n)));
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    const fs::path root = MakeConfig();
    QApplication app(argc, argv);
    std::string message;
    auto libs = KestrinLibraries::Load(KESTRIN_DIR, message);
    if (!libs) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    RecordingKestrinMessages messages;   // a box would wait for a click nobody makes
    KestrinDlgOptions options;
    options.messages = &messages;
    SimAlarmPanel panel;
    fs::create_symlink(panel.SlavePath(), root / "config/PELOX/devices/COM1");

    const unsigned rate = 5760;
    // The whole run is queued at once: with the default 60 s that is 5760 * 60 = 345,600 bytes,
    // their values running from 0 to 250 and then starting over.
    std::string pattern(static_cast<std::size_t>(rate) * static_cast<std::size_t>(seconds), '\0');
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 251);
    panel.SetPace(rate);
    panel.Send(pattern);

    auto dlg = std::make_unique<CKestrinDlg>(libs->Api(), std::string{}, std::string{}, std::move(options));
    dlg->OnInitDialog();
    dlg->show();
    dlg->findChild<QComboBox*>("comboBaud")->setCurrentText("57600");
    dlg->findChild<QPushButton*>("buttonStartStop")->click();

    const auto threads0 = ThreadCpu();
    const auto cpu0 = ProcessCpu();
    const auto start = std::chrono::steady_clock::now();
    panel.Start();
    // At the set pace the data takes S seconds, and the extra half second leaves time for the last
    // bytes; the wall time covers both, about 60.5 s by default.
    QTimer::singleShot(std::chrono::seconds(seconds) + std::chrono::milliseconds(500), &app, &QApplication::quit);
    app.exec();
    const auto wall = std::chrono::steady_clock::now() - start;
    const auto cpu = ProcessCpu() - cpu0 - panel.ThreadCpuTime();
    std::printf("dialog fed: %d s, %llu bytes printed, %d log lines kept, next serial %03d\n", seconds,
                static_cast<unsigned long long>(panel.BytesWritten()), dlg->Log().LineCount(), dlg->Log().NextSerial());
    std::printf("dialog fed: process CPU %.3f %% of one core\n",
                100.0 * std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count());
    for (const auto& [thread, ns] : ThreadCpu()) {
        // A thread born during the run has no earlier count and starts from 0. The panel's own
        // thread is not taken out here, so these shares can add up to more than the figure above.
        const auto before = threads0.count(thread) ? threads0.at(thread) : 0;
        std::printf("dialog fed:   thread %s: %.3f %%\n", thread.c_str(),
                    100.0 * static_cast<double>(ns - before) / static_cast<double>(std::chrono::nanoseconds(wall).count()));
    }
    dlg->reject();
    dlg.reset();
    for (const QString& m : messages.shown) std::fprintf(stderr, "message: %s\n", qPrintable(m));
    panel.Stop();
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}
