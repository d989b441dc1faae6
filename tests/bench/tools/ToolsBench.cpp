// tools_bench: the longest stall of the user-interface thread while the timed-output dialog reads
// its seven days from a silent reader through the real engine on a pty (the simulator's line with
// no node on it: every request takes the engine's three attempts). A 5 ms timer on the
// user-interface thread notes the longest gap between its ticks from the dialog's showing to the
// end of the reading. Offscreen; run by hand, not a test.
//
// With --close-view instead: network form 0, node 1 a network controller with 64 readers behind
// it, none of which answers, polled by the link thread; the connection view opens and its first
// request waits in mailbox 0 while the thread is among the readers; then Exit. Printed: how long
// the close blocked the user-interface thread (the click and the dialog's end), the longest
// gap of the 5 ms timer over the whole run, and how long the engine's Stop took after it (what
// the program's SIGTERM runs once the dialog is gone).
//
//   tools_bench [--close-view]

#include "platform/Profile.h"
#include "server/engine/CMcuSio.h"
#include "protocol/NetworkForm.h"
#include "server/tools/fingerprint/CEdit624AlarmDialog.h"
#include "server/tools/connection/CNodeOnlineDialog.h"
#include "server/dialogs/ToolWindow.h"
#include "tests/support/RecordingDialogHost.h"
#include "sim/SimLine.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"
#include "tests/support/SioRequestLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kReaders = 64;

int CloseView()
{
    testsupport::TestEnv env;
    SimLine sim;   // nothing answers
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), NET_FORM_318E);
    if (!started) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    CMcuSio& sio = *started;
    ShareBlock& share = *sio.Share();
    share.readerType[1] = 1;
    for (int k = 0; k < kReaders; ++k) share.subNode[1][k] = static_cast<std::uint8_t>(k + 1);
    share.pollNode[1] = 1;
    sio.SetPollOn(true);
    // The network controller's poll, then the first reader's: the pass is among the readers.
    testsupport::WaitFor([&] { return sim.Stats().framesReceived >= 2; }, std::chrono::seconds(30));

    SioLink link(sio);
    RecordingDialogHost host;
    AppStrings strings;
    NodeOnlineSnapshot snapshot = NodeOnlineSnapshot::From(share);
    snapshot.failCount[1] = 0;   // on line when the view was opened: its sub-nodes are asked
    qint64 longest = 0;
    double closing = 0;
    QElapsedTimer gap, close;
    {
        CNodeOnline logic(link, host, snapshot, {}, "ROOT");
        auto dlg = std::make_unique<ToolWindow<CNodeOnlineDialog>>(logic, strings);
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        gap.start();
        tick.start();
        dlg->show();
        // The view's first request waits in mailbox 0 behind the reader in progress.
        testsupport::WaitFor(
            [&] {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
                return share.MailboxState(0) == MAILBOX_REQUEST;
            },
            std::chrono::seconds(30));
        close.start();
        dlg->findChild<QPushButton*>("id1")->click();
        dlg.reset();
        closing = static_cast<double>(close.nsecsElapsed()) / 1e6;
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QElapsedTimer stop;
    stop.start();
    sio.Stop();
    std::printf("connection view closed mid-build over %d silent readers: close blocked %.2f ms, longest timer gap "
                "%lld ms; engine stop after it %lld ms\n",
                kReaders, closing, longest, stop.elapsed());
    sio.CloseLink();
    sim.Stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--close-view") == 0) return CloseView();
    testsupport::TestEnv env;
    SimLine sim;   // nothing answers
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), 1);
    if (!started) {
        std::fprintf(stderr, "engine did not start\n");
        return 1;
    }
    CMcuSio& sio = *started;

    SioLink link(sio);
    RecordingDialogHost host;
    AppStrings strings;
    qint64 longest = 0, ticks = 0;
    QElapsedTimer total, gap;
    {
        CEdit624Alarm alarm(link, host, *sio.Share());
        alarm.SetNode(5);
        ToolWindow<CEdit624AlarmDialog> dlg(alarm, strings);
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.restart());
            ++ticks;
            if (!dlg.Busy()) QCoreApplication::exit(0);
        });
        total.start();
        gap.start();
        tick.start();
        dlg.show();   // starts the reading
        QApplication::exec();
    }
    std::printf("seven days from a silent reader: %.1f s, %zu messages 10007, %lld ticks, longest stall %lld ms\n",
                static_cast<double>(total.elapsed()) / 1000.0, host.messages.size(), ticks, longest);
    sio.Stop();
    sio.CloseLink();
    sim.Stop();
    return 0;
}
