#pragma once
// The tray behaviour of the main frame: minimising logs the operator out and hides the window
// in the tray; restoring asks for a login first; "log in again" changes the operator without
// hiding. Login and logout records are written under "McuMsgServer", which the link thread
// and Kestrin also take for their appends.
//
// The window side (the tray operations) and the semaphore come in as interfaces, so a test
// drives the flows without widgets. User-interface thread only.

#include "server/app/LoginService.h"

#include <chrono>

// The longest wait for "McuMsgServer" before a login or logout record. The holders keep it
// only for one bounded append, so this is never reached in a sound installation; past it the
// record is written all the same (the message file's own append lock keeps it whole).
inline constexpr std::chrono::milliseconds LOGIN_RECORD_LOCK_WAIT{5000};

// "McuMsgServer" as the records take it.
class MessageLock {
public:
    virtual ~MessageLock() = default;
    // Takes it within the wait; false when it does not exist yet (before the engine starts)
    // or was not had in time.
    virtual bool Acquire(std::chrono::milliseconds wait) = 0;
    virtual void Release() = 0;
};

// The window's tray operations.
class TrayWindow {
public:
    virtual ~TrayWindow() = default;
    // Hides the window in the tray (it stays minimised).
    virtual void MinimiseToTray() = 0;
    // Shows the window, activates it and brings it to the foreground.
    virtual void RestoreFromTray() = 0;
};

class TraySession {
public:
    TraySession(LoginService& login, MessageLock& lock, TrayWindow& window)
        : login_(login), lock_(lock), window_(window)
    {
    }

    // The window was minimised.
    void OnMinimised();
    // The window was restored or maximised.
    void OnRestored();
    // ID_LOGIN_AGAIN.
    void OnLoginAgain();

    // An operator logged in through the dialog and has not logged out or cancelled since.
    bool OperatorLoggedIn() const { return operator_; }
    // True while the login dialog is up (size changes then are not acted on).
    bool InDialog() const { return inDialog_; }

private:
    void WriteRecord(std::uint8_t code);
    bool RunDialog();

    LoginService& login_;
    MessageLock& lock_;
    TrayWindow& window_;
    bool operator_ = false;
    bool inDialog_ = false;
};
