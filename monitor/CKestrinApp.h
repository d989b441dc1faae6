#pragma once
// CKestrinApp: Kestrin's start-up and end. It loads PeloxComm and PeloxSocket from the
// program's folder (ending with the message when either is missing), keeps the command-line
// text (QRV: gateway mode), reads the data folder from the profile, runs the dialog until it
// is closed and frees PeloxSocket, then PeloxComm. Main thread.

#include "monitor/KestrinLibraries.h"
#include "monitor/KestrinMessages.h"

#include <QStringList>

#include <filesystem>
#include <memory>

class CKestrinDlg;

class CKestrinApp {
public:
    // messages: where the boxes go (tests); none: real boxes. It outlives the application.
    explicit CKestrinApp(KestrinMessages* messages = nullptr);
    ~CKestrinApp();

    // Steps 1 to 5 of the start-up: libraries from `libraryFolder`, the dialog, the command
    // line (the arguments after the program's name), the data folder; the dialog is set up and
    // shown (or hidden in the tray in QRV mode). False, after the message, when a library is
    // missing: the program ends.
    bool InitInstance(const std::filesystem::path& libraryFolder, const QStringList& arguments);
    // Runs the dialog until it is closed; then the dialog and the libraries are released.
    // SIGTERM, SIGINT, SIGHUP (after TerminationSignals::Install) and the end of the desktop
    // session close it as its Exit command does. The program's exit code.
    int Run();

    CKestrinDlg* Dialog() const { return dialog_.get(); }

private:
    QtKestrinMessages realMessages_;
    KestrinMessages* messages_;
    std::unique_ptr<KestrinLibraries> libraries_;
    std::unique_ptr<CKestrinDlg> dialog_;
};
