// Loaded into the real 537Server with LD_PRELOAD by the end-to-end tests, in place of an
// operator: answers the login dialog with PELOX_HOOK_LOGIN (as name and password), then, once
// the file PELOX_HOOK_GO exists and the frame enables it, runs the command whose action is
// named PELOX_HOOK_COMMAND, and writes "hook: command run" to standard error as it does. Not
// part of any program.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

constexpr int WATCH_MS = 50;

void Watch()
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(WATCH_MS);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        const QString login = QString::fromLocal8Bit(qgetenv("PELOX_HOOK_LOGIN"));
        const QString command = QString::fromLocal8Bit(qgetenv("PELOX_HOOK_COMMAND"));
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == "dialog1031") {
            modal->findChild<QLineEdit*>("edit1251")->setText(login);
            modal->findChild<QLineEdit*>("edit1250")->setText(login);
            modal->findChild<QPushButton*>("button1")->click();
            return;
        }
        if (!QFile::exists(QString::fromLocal8Bit(qgetenv("PELOX_HOOK_GO")))) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "CMainFrame") continue;
            auto* action = w->findChild<QAction*>(command);
            if (!action || !action->isEnabled()) return;
            timer->stop();
            std::fprintf(stderr, "hook: command run\n");
            QTimer::singleShot(0, action, &QAction::trigger);
            return;
        }
    });
    timer->start();
}

// Runs while QApplication is being built: the watch starts once the event loop runs.
void Install()
{
    QMetaObject::invokeMethod(qApp, &Watch, Qt::QueuedConnection);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)
