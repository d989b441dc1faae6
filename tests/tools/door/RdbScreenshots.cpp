// A developer's tool: the eight tabs of the door-controller parameter sheet after a read, over
// the real engine on a pty to the simulated door controller (network form 1), as PNG files in
// the folder given. scripts/rdb-screenshots.sh runs it under Xvfb.

#include "platform/Profile.h"
#include "protocol/NetworkForm.h"
#include "server/app/FilePicker.h"
#include "server/app/ShellMessages.h"
#include "server/engine/CMcuSio.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/tools/door/CRdbShellDialog.h"
#include "server/dialogs/ToolWindow.h"
#include "sim/SimDoorController.h"
#include "sim/SimLine.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/QtPump.h"
#include "tests/support/SioRequestLink.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cstdio>
#include <functional>

// The exit code is 2 without a folder argument, 1 when the engine did not start, a wait timed out
// or an image was not saved, and 0 otherwise.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    testsupport::TestEnv env;
    SimLine sim;
    auto door = std::make_shared<SimDoorController>(5);
    SimDoorController::Groups g;
    // Eight two-byte codes, high byte first: 12, 34, 56 and 78 as linkage codes, then 0x04D2 =
    // 1234 as the first help code.
    g.codes = {0, 12, 0, 34, 0, 56, 0, 78, 0x04, 0xD2, 0, 0, 0, 0, 0, 0};
    g.relayLinks[1] = 0x03;
    g.relayLinks[2] = 0x30;
    g.pulses = {0, 50, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    g.days[0][0] = 0x01;
    g.days[0][1] = 0xE0;   // 08:00
    // A day holds twelve two-byte times, twelve seconds and twelve output bytes, so bytes 24 and
    // 36 belong to the same first row as the 08:00 above.
    g.days[0][24] = 10;
    g.days[0][36] = 0x10;
    g.diLinks[0] = 0x01;
    g.diLinks[20] = 5;
    // 0x0064 = 100 spaces, 0x000A = 10 cars inside, then the outputs for full (16) and empty (20).
    g.parking = {0x00, 0x64, 0x00, 0x0A, 16, 20};
    g.doorBlock = {1, 2, 19, 20, 0xC0, 0x80, 0, 0};
    door->SetGroups(g);
    sim.Attach(door);
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), NET_FORM_5XX_6XXE);
    if (!started) return 1;
    CMcuSio& sio = *started;

    SioLink link(sio);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host(strings, messages, files, nullptr);
    bool ok = true;
    {
        // The sheet and its window live in this inner scope, so they are gone before the engine
        // behind their link is stopped.
        CRdbShell sheet(link, host, [&sio] { return sio.Share()->networkForm; }, strings);
        platform::SystemClock clock;
        RdbWriteBack writeBack(sheet, clock, env.DataDir().string(), {}, {});
        ToolWindow<CRdbShellDialog> dlg(sheet, writeBack, strings, nullptr);
        dlg.show();
        ok &= PumpUntil([&] { return !dlg.PageWidget(0)->Busy(); }, std::chrono::seconds(60));
        dlg.PageWidget(0)->findChild<QLineEdit*>("id1183")->setText("5");
        dlg.PageWidget(0)->findChild<QPushButton*>("id1182")->click();
        // The tab count shows that the read was good, Busy that its job has ended; the loop below
        // needs both.
        ok &= PumpUntil([&] { return dlg.Tabs()->count() == 8 && !dlg.PageWidget(0)->Busy(); }, std::chrono::seconds(60));
        for (int i = 0; i < dlg.Tabs()->count(); ++i) {
            dlg.Tabs()->setCurrentIndex(i);
            // The &= still evaluates its right side after a failure, so one page that times out
            // does not keep the later tabs from being saved.
            ok &= PumpUntil([&] { return !dlg.PageWidget(static_cast<std::size_t>(i))->Busy(); }, std::chrono::seconds(60));
            // The condition is never true, so this runs the event loop for the whole second before
            // the grab; its result is dropped on purpose.
            PumpUntil([] { return false; }, std::chrono::seconds(1));
            const QString path = out + QString("/rdb-sheet-tab%1.png").arg(i);
            const bool saved = dlg.grab().save(path, "PNG");
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
            ok &= saved;
        }
    }
    sio.Stop();
    sio.CloseLink();
    sim.Stop();
    return ok ? 0 : 1;
}
