// Kestrin: the serial port viewer. `Kestrin QRV` starts it in the tray as the alarm-panel
// gateway. PeloxComm and PeloxSocket are loaded from the program's own folder.

#include "monitor/CKestrinApp.h"
#include "platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any thread exists, so every thread's signals come to the pipe.
    TerminationSignals::Install();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrin"));
    CKestrinApp theApp;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();   // the program's name
    if (!theApp.InitInstance(ProgramFolder(), arguments)) return 1;
    return theApp.Run();
}
