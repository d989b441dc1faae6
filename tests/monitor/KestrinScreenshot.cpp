// kestrin_screenshot: Kestrin's dialog after "&Get Message", saved as a PNG.
//
//   kestrin_screenshot <out.png>
//
// Loads PeloxComm and PeloxSocket from Kestrin's folder as the program does, sets the dialog up
// (the port choice finds COM1, which the caller points at pelox-sim), presses "&Get Message" and
// saves the window's picture. Run it under a display: scripts/kestrin-screenshot.sh does it
// under Xvfb. Exit 0 when the reply line is in the log and the picture was saved.

#include "monitor/CKestrinDlg.h"
#include "monitor/KestrinLibraries.h"
#include "monitor/KestrinMessages.h"
#include "tests/support/RecordingKestrinMessages.h"

#include <QApplication>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out.png>\n", argv[0]);
        return 2;
    }
    std::string message;
    auto libs = KestrinLibraries::Load(KESTRIN_DIR, message);
    if (!libs) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    // A message box would wait for a click nobody makes.
    RecordingKestrinMessages messages;
    KestrinDlgOptions options;
    options.messages = &messages;

    CKestrinDlg dlg(libs->Api(), {}, {}, std::move(options));
    dlg.OnInitDialog();
    dlg.show();
    int rc = 1;
    QTimer::singleShot(200, &dlg, [&] {
        dlg.findChild<QPushButton*>("buttonGet")->click();
        const QString log = dlg.findChild<QPlainTextEdit*>("editLog")->toPlainText();
        std::printf("%s", qPrintable(log));
        // Let the log box paint its new text before the picture is taken.
        QTimer::singleShot(200, &dlg, [&, log] {
            if (log.contains("R 001:") && dlg.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) rc = 0;
            dlg.reject();
            app.quit();
        });
    });
    app.exec();
    for (const QString& m : messages.shown) std::fprintf(stderr, "message: %s\n", qPrintable(m));
    return rc;
}
