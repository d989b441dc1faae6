// A developer's tool for the screenshot of the network-reader editor over the real engine on a
// pty to a simulated 318 with a network reader behind it, after a read. Usage:
// nfrdr_screenshots OUT_DIR (under Xvfb, the CJK font installed).

#include "platform/Profile.h"
#include "protocol/NetworkForm.h"
#include "server/engine/CMcuSio.h"
#include "server/tools/netreader/CNfrdrEditDialog.h"
#include "server/dialogs/QtDialogHost.h"
#include "server/dialogs/ToolWindow.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkController.h"
#include "sim/SimNfrdrReader.h"
#include "tests/support/RecordingFilePicker.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/TestEnv.h"
#include "tests/support/QtPump.h"
#include "tests/support/SioRequestLink.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <chrono>
#include <cstdio>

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
    auto net = std::make_shared<SimNetworkController>(9);
    net->SetChannelType(5, 1);
    SimNfrdrReader::State state;
    state.doorClosed = false;   // the door open, the output off, disarmed
    net->AttachSubNode(std::make_shared<SimNfrdrReader>(12, state));
    sim.Attach(net);
    sim.Start();
    const auto started = StartSioOnLine(env, sim.SlavePath(), NET_FORM_318E);
    if (!started) return 1;
    CMcuSio& sio = *started;

    SioLink link(sio);
    AppStrings strings;
    RecordingMessages messages;
    RecordingFilePicker files;
    QtDialogHost host(strings, messages, files, nullptr);
    bool ok = true;
    {
        CNfrdrEdit logic(link, host, [&sio] { return sio.Share()->networkForm; });
        ToolWindow<CNfrdrEditDialog> dlg(logic, strings);
        dlg.show();
        auto* node = dlg.findChild<QComboBox*>(QString("id%1").arg(nfrdr::IDC_NODE));
        ok &= PumpUntil([&] { return !dlg.Busy() && node->count() == nfrdr::NODES; }, std::chrono::seconds(60));
        node->setCurrentIndex(11);   // 012
        QTest::mouseClick(dlg.findChild<QWidget*>(QString("id%1").arg(nfrdr::IDC_READ)), Qt::LeftButton);
        auto* write = dlg.findChild<QWidget*>(QString("id%1").arg(nfrdr::IDC_WRITE));
        ok &= PumpUntil([&] { return !dlg.Busy() && write->isEnabled(); }, std::chrono::seconds(60));
        PumpUntil([] { return false; }, std::chrono::seconds(1));
        const QString path = out + "/nfrdr-editor-read.png";
        const bool saved = dlg.grab().save(path, "PNG");
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", path.toLocal8Bit().constData());
        ok &= saved;
        dlg.reject();
    }
    ok &= messages.shown.isEmpty();
    sio.Stop();
    sio.CloseLink();
    sim.Stop();
    return ok ? 0 : 1;
}
