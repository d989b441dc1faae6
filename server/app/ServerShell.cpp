#include "server/app/ServerShell.h"

#include "server/app/frame/CAboutDlg.h"
#include "server/app/login/CXTTrayIconEx.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>

ServerShell::~ServerShell()
{
    DestroyMainWindow();
}

bool ServerShell::OpenDocument(const std::filesystem::path& file)
{
    // The file and print choosers and the standard buttons speak the program's language too;
    // without Qt's translations installed they stay English.
    const std::string locale = QtTextsLocale(d_.app->LanguageFile());
    if (!locale.empty() && qtTexts_.load(QString::fromStdString("qtbase_" + locale),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts_);
    CMainFrame::Deps fd;
    fd.strings = &d_.app->Strings();
    fd.engine = d_.engine;
    fd.login = d_.login;
    fd.access = [app = d_.app] { return app->Access(); };
    fd.profile = d_.profile;
    fd.messages = d_.messages;
    fd.files = d_.files;
    fd.showAbout = [this] { ShowAbout(); };
    fd.exitProgram = d_.exitProgram;
    fd.registerWindow = d_.registerWindow;
    fd.dialogCommand = d_.dialogCommand;
    fd.accounts = d_.accounts;
    fd.openDialup = d_.openDialup;
    fd.setAccess = [app = d_.app](const AccessLevels& a) { app->SetAccess(a); };
    frame_ = std::make_unique<CMainFrame>(doc_, std::move(fd));
    if (!frame_->OnCreate()) {
        frame_.reset();
        return false;
    }
    frame_->ApplySavedPlacement();
    frame_->showMinimized();
    return doc_.OnOpenDocument(QString::fromStdString(file.string()));
}

void ServerShell::ShowMainWindow(bool maximised)
{
    if (!frame_) return;
    if (maximised) {
        // Without a window manager to honour the request the window is given the screen's
        // working area itself.
        if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->setGeometry(screen->availableGeometry());
        frame_->showMaximized();
    } else if (frame_->Tray() && frame_->Tray()->TrayAvailable()) {
        frame_->hide();
    }   // no tray: it stays minimised on the task bar, the way back to it
    // The first showing minimised, then this one, each as the tray behaviour has it: a first
    // start asks for the login here, before the link is opened.
    frame_->RunStateChanges();
    frame_->update();
}

void ServerShell::DestroyMainWindow()
{
    if (!frame_) return;
    frame_->OnDestroy();
    frame_->AllowClose();
    frame_->close();
    frame_.reset();
}

void ServerShell::ShowAbout()
{
    CAboutDlg dlg(d_.app->Strings(), frame_ && frame_->isVisible() ? frame_.get() : nullptr);
    dlg.exec();
}
