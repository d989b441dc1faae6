// 537Server: wires the application object, the login, the engine and the shell, runs the
// start-up, the message loop and the shut-down. The command line after the program name is
// one file name: a picture to show instead of Server.bmp.

#include "server/app/AppGlobals.h"
#include "server/app/DialogCommands.h"
#include "server/app/EngineWiring.h"
#include "server/app/ServerShell.h"
#include "platform/TerminationSignals.h"
#include "server/app/login/CLoginDialog.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The whole command line after the program name as one name, surrounding quotes removed.
std::string CommandLineFile(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
    return line;
}

bool Unset(const char* name)
{
    const char* v = std::getenv(name);
    return !v || !*v;
}

// No display for the window system Qt would use: Qt would end the program with an abort.
bool DisplayMissing()
{
    const std::string platform = Unset("QT_QPA_PLATFORM") ? std::string() : std::getenv("QT_QPA_PLATFORM");
    if (platform.empty()) return Unset("DISPLAY") && Unset("WAYLAND_DISPLAY");
    if (platform.rfind("xcb", 0) == 0) return Unset("DISPLAY");
    if (platform.rfind("wayland", 0) == 0) return Unset("WAYLAND_DISPLAY");
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (DisplayMissing()) {
        std::fprintf(stderr, "537Server: no display to show its window on (QT_QPA_PLATFORM=offscreen runs it headless)\n");
        return 1;
    }
    // Before any thread exists, so every thread's signals come to the pipe.
    TerminationSignals::Install();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName("537Server");
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Profile profile{std::string(APP_PROFILE_PROGRAM)};
    QtMessages messages;
    auto notifier = std::make_shared<ShellNotifier>(messages);
    EngineWiring wiring(theSio, notifier);
    ShellStartupPlatform startupPlatform(messages);
    SystemInstanceCheck instance;
    SpawnChildStarter child;

    // The exit command and every request from the system end the message loop; the orderly
    // shut-down follows it.
    // A request that comes during the start-up (inside one of its message boxes) ends the
    // program as soon as the start-up returns.
    bool exitRequested = false;
    auto exitProgram = [&exitRequested] {
        exitRequested = true;
        // exit, not quit: quit would first ask the windows to close, which the frame refuses.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    QtLoginDialog loginDialog([](std::string_view key) { return theApp.Strings().Get(key); });
    theLogin.SetDialog(&loginDialog);
    ServerShell shell({&theApp, &wiring.Engine(), &theLogin, &profile, &messages, exitProgram, true, nullptr,
                       &RunDialogCommand, &theLogin, &OpenDialupWindow});
    theApp.Attach({&startupPlatform, &instance, &shell, &wiring.Engine(), &theLogin, &child, &profile});

    QSocketNotifier signalWatch(TerminationSignals::Fd(), QSocketNotifier::Read);
    QObject::connect(&signalWatch, &QSocketNotifier::activated, [&] {
        const SignalsSeen seen = TerminationSignals::Drain();
        if (seen.child) child.Reap();
        if (seen.terminate) exitProgram();
    });
    // The end of the desktop session.
    QObject::connect(&qapp, &QGuiApplication::commitDataRequest, [&](QSessionManager&) { exitProgram(); });

    if (theApp.InitInstance(CommandLineFile(argc, argv)) == 1 && !exitRequested) QApplication::exec();
    shell.DestroyMainWindow();
    const int rc = theApp.ExitInstance();
    theLogin.SetDialog(nullptr);
    return rc;
}
