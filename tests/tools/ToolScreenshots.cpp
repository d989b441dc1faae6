// tools_screenshots: pictures of the reader editor (1366) before and after a read, its timed
// outputs (1367) and its standby message (1372) with a Chinese line, against the simulated
// reader. Run under a display with the CJK font: scripts/tools-screenshots.sh does it under
// Xvfb.
//
//   tools_screenshots <folder>

#include "server/app/ShellMessages.h"
#include "server/tools/CDlgReadyMsg.h"
#include "server/tools/Edit624AlarmDialog.h"
#include "server/tools/Edit624Dialog.h"
#include "server/tools/ReadyMsgDialog.h"
#include "server/tools/RecordingDialogHost.h"
#include "sim/SimFpReader.h"
#include "tests/tools/SimNodesLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace {

// Returns false when the PNG can't be written, for instance because the folder is missing, since
// nothing here creates it. Pending events are run after the resize so that the grab shows the
// settled layout.
bool Save(QWidget& w, const QString& path)
{
    w.adjustSize();
    QCoreApplication::processEvents();
    const bool ok = w.grab().save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(path));
    return ok;
}

// Keeps the event loop turning while it waits, up to 5 seconds, because the condition may depend
// on events delivered to this thread. The predicate runs many times and once more for the result,
// so it must be repeatable; a timeout gives false.
template <class Pred>
bool Until(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + "/";
    AppStrings strings;
    auto reader = std::make_shared<SimFpReader>(5, 117);
    SimFpReader::State s = reader->Snapshot();
    s.days[1][0] = 0x02;   // Monday slot 1 at 12:30 for 5 s
    s.days[1][1] = 0xEE;
    s.days[1][24] = 5;
    s.standby = std::string("WELCOME         ") + "\xAA\xF9\xB8\x54\xA8\x74\xB2\xCE\x20\x20\x20\x20\x20\x20\x20\x20";
    reader->Set(s);
    toolstest::SimNodesLink link;
    link.Attach(reader);
    RecordingDialogHost host;
    auto share = std::make_unique<ShareBlock>();
    share->networkForm = 1;
    bool ok = true;

    CDlgEdit624 logic(link, host, *share, "/nonexistent");
    Edit624Dialog dlg(logic, strings);
    dlg.show();
    ok &= Save(dlg, dir + "reader-editor-start.png");
    dlg.findChild<QComboBox*>("id1114")->setCurrentIndex(5);
    dlg.findChild<QPushButton*>("id3")->click();
    ok &= Until([&] { return !dlg.Busy(); });
    ok &= Save(dlg, dir + "reader-editor-read.png");

    CEdit624Alarm alarm(link, host, *share);
    alarm.SetNode(5);
    Edit624AlarmDialog alarmDlg(alarm, strings);
    alarmDlg.show();
    ok &= Until([&] { return !alarmDlg.Busy(); });
    alarm.Controls().SetValue(IDC_ALARM_DAY, 1);
    alarm.OnDayChosen();
    alarmDlg.PushControls();
    ok &= Save(alarmDlg, dir + "timed-outputs.png");

    CDlgReadyMsg ready(link, host);
    ready.SetLines(s.standby.substr(0, 16), s.standby.substr(16));
    ReadyMsgDialog readyDlg(ready, strings);
    readyDlg.show();
    ok &= Save(readyDlg, dir + "standby-message.png");
    return ok && host.messages.empty() ? 0 : 1;
}
