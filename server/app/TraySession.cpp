/*
 * Moves the operator between logged in, logged out and hidden as the window changes size. Window
 * events raised while the modal dialog runs come back into these methods, and inDialog_ makes them
 * return at once.
 */
#include "server/app/TraySession.h"

void TraySession::WriteRecord(std::uint8_t code)
{
    // Only a lock that was obtained may be released.
    const bool held = lock_.Acquire(LOGIN_RECORD_LOCK_WAIT);
    login_.WriteLoginRecord(code);
    if (held) lock_.Release();
}

bool TraySession::RunDialog()
{
    inDialog_ = true;
    const bool ok = login_.RunLoginDialog();
    inDialog_ = false;
    return ok;
}

void TraySession::OnMinimised()
{
    if (inDialog_) return;
    login_.SetHidden(true);
    if (!login_.LoggedIn()) return;   // stays minimised on the task bar
    // The record is of the current user, so it must be written before the user is reset to 0.
    if (login_.CurrentUser() != 0) WriteRecord(LOGIN_RECORD_LOGOUT);
    login_.SetCurrentUser(0);
    login_.SetLoggedIn(false);
    operator_ = false;
    window_.MinimiseToTray();
}

void TraySession::OnRestored()
{
    if (inDialog_ || !login_.Hidden()) return;
    if (!RunDialog()) {
        // A cancelled login hides the window again, and the next restore asks once more.
        window_.MinimiseToTray();   // the hidden flag stays set
        return;
    }
    WriteRecord(LOGIN_RECORD_LOGIN);
    login_.SetLoggedIn(true);
    login_.SetHidden(false);
    operator_ = true;
    window_.RestoreFromTray();
}

void TraySession::OnLoginAgain()
{
    if (inDialog_) return;
    if (login_.CurrentUser() > 0) WriteRecord(LOGIN_RECORD_LOGOUT);
    login_.SetCurrentUser(0);
    operator_ = false;
    if (RunDialog()) {
        WriteRecord(LOGIN_RECORD_LOGIN);
        operator_ = true;
    }
}
