#include "monitor/CKestrinApp.h"

#include "monitor/CKestrinDlg.h"
#include "monitor/KestrinMessages.h"
#include "monitor/KestrinProfile.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QSessionManager>
#include <QSocketNotifier>

CKestrinApp::CKestrinApp(KestrinMessages* messages) : messages_(messages ? messages : &realMessages_) {}

CKestrinApp::~CKestrinApp()
{
    dialog_.reset();       // the dialog's end calls into the libraries
    libraries_.reset();    // PeloxSocket, then PeloxComm
}

bool CKestrinApp::InitInstance(const std::filesystem::path& libraryFolder, const QStringList& arguments)
{
    std::string message;
    libraries_ = KestrinLibraries::Load(libraryFolder, message);
    if (!libraries_) {
        messages_->Show(nullptr, QString::fromStdString(message));
        return false;
    }
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    const std::string kept = KeptCommandLineText(args);
    const std::string dataFolder = KestrinProfile().DataFolder();

    KestrinDlgOptions options;
    options.messages = messages_;
    dialog_ = std::make_unique<CKestrinDlg>(libraries_->Api(), kept, dataFolder, std::move(options));
    dialog_->OnInitDialog();
    if (!dialog_->IsHiddenInTray() && !dialog_->isMinimized()) dialog_->show();
    return true;
}

int CKestrinApp::Run()
{
    if (!dialog_) return 1;
    // A dialog hidden in the tray is no reason to end; closing the dialog is.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(dialog_.get(), &QDialog::finished, qApp, &QCoreApplication::quit);
    // The system's requests to end take the way of the Exit command: monitoring stopped, the
    // queued alarm records written, the port saved.
    std::unique_ptr<QSocketNotifier> signalWatch;
    if (TerminationSignals::Fd() >= 0) {
        signalWatch = std::make_unique<QSocketNotifier>(TerminationSignals::Fd(), QSocketNotifier::Read);
        QObject::connect(signalWatch.get(), &QSocketNotifier::activated, dialog_.get(), [this] {
            if (TerminationSignals::Drain().terminate) dialog_->reject();
        });
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, dialog_.get(),
                     [this](QSessionManager&) { dialog_->reject(); });
    QApplication::exec();
    signalWatch.reset();
    dialog_.reset();
    libraries_.reset();
    return 0;
}
