#include "server/app/login/TrayWindowOps.h"

#include <QWidget>

void TrayWindowOps::MinimiseToTray()
{
    if (trayAvailable_ && trayAvailable_()) {
        window_.setWindowState(window_.windowState() | Qt::WindowMinimized);
        window_.hide();
        return;
    }
    // No tray to come back from: a minimised window on the task bar is the way back.
    window_.showMinimized();
}

void TrayWindowOps::RestoreFromTray()
{
    window_.setWindowState(window_.windowState() & ~Qt::WindowMinimized);
    window_.show();
    window_.raise();
    window_.activateWindow();
}
