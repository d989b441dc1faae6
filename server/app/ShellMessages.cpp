/*
 * Puts text before the user from whichever thread reports it. Show prints to standard error, then
 * opens a modal box where there is a screen. ShellNotifier decides by thread: on the application's
 * thread it calls straight through, elsewhere it posts a closure to the application's event loop.
 * Without an application object such a closure is dropped.
 */
#include "server/app/ShellMessages.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

namespace {

bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

template <class F>
void OnGui(F f)
{
    if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

// Platforms on which nobody sees a window, so nobody answers a box.
bool HasScreen()
{
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

} // namespace

void QtMessages::Show(const QString& text, bool error)
{
    // For whoever started the program too: a headless run has no other way to tell.
    std::fprintf(stderr, "537Server: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    if (!HasScreen()) return;
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, "537Server", text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

void ShellNotifier::ShowMessage(std::string_view text)
{
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (OnGuiThread()) {
        messages_.Show(t);
        return;
    }
    // The view may be dead when the closure runs, so it carries its own QString; the notifier
    // itself must still exist then.
    OnGui([this, t] { messages_.Show(t); });
}

void ShellNotifier::SetWaitCursor(bool on)
{
    // Qt stacks override cursors, so each call with true needs one with false.
    auto apply = [on] {
        if (on)
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QApplication::restoreOverrideCursor();
    };
    if (OnGuiThread())
        apply();
    else
        OnGui(apply);
}

void ShellNotifier::Notify(SystemMessage message)
{
    const QString t = QString::fromStdString(message.text);
    const bool error = message.icon == MessageIcon::Error;
    // Queued even on the user-interface thread, so the caller carries on before the box opens.
    OnGui([this, t, error] { messages_.Show(t, error); });
}
