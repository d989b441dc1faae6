#pragma once
// The main window's tray operations (TrayWindow) over a QWidget. Minimising to the tray
// leaves the window minimised and hides it; where no tray exists it stays a normal
// minimised window on the task bar, so the program remains reachable. Restoring shows it in
// its former (normal or maximised) state, raises and activates it. User-interface thread.

#include "server/app/TraySession.h"

#include <functional>

class QWidget;

class TrayWindowOps final : public TrayWindow {
public:
    // `trayAvailable` tells whether a tray exists now (CXTTrayIconEx::TrayAvailable).
    TrayWindowOps(QWidget& window, std::function<bool()> trayAvailable)
        : window_(window), trayAvailable_(std::move(trayAvailable))
    {
    }

    void MinimiseToTray() override;
    void RestoreFromTray() override;

private:
    QWidget& window_;
    std::function<bool()> trayAvailable_;
};
