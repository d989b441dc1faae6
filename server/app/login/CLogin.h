#pragma once
// CLogin: the program's one login object (theLogin, alive for the whole run). It holds the
// accounts (AccountStore over Login.dat and its hash file), the current user and the tray
// behaviour's two flags (LoginService), shows the login dialog through LoginDialog, checks
// what the operator typed, and writes the operator records EV_LOGIN and EV_LOGOUT.
// User-interface thread only.

#include "platform/Clock.h"
#include "platform/Profile.h"
#include "server/app/LoginService.h"
#include "server/app/login/AccountStore.h"
#include "records/OpenAttempts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CLogin;

// Dialog 1031 as CLogin shows it (the widgets' CLoginDialog; tests answer in advance).
class LoginDialog {
public:
    virtual ~LoginDialog() = default;
    // Shows the dialog modally. Its OK closes it only when login.CheckAccount of the typed
    // name and password returned 1. True after such an OK, false after Cancel.
    virtual bool Run(CLogin& login) = 0;
};

class CLogin final : public LoginService {
public:
    // The program's theLogin: 537Server's profile (opened at its first use, so a global may be
    // built before main), the PC's clock, real pauses.
    CLogin();
    // `profile` gives the default accounts and the backup settings; `clock` the PC time of the
    // records; `sleep` the pause between attempts to open a message file. All outlive this.
    explicit CLogin(const platform::Profile& profile, const platform::Clock& clock = SystemClockInstance(),
                    RetrySleep sleep = RealSleep);
    ~CLogin() override;

    // The dialog RunLoginDialog shows; null (the start) refuses every login.
    void SetDialog(LoginDialog* dialog) { dialog_ = dialog; }

    // LoginService. Folders may be given with or without a trailing separator.
    void SetMessageFolder(const std::string& folder) override { messageFolder_ = folder; }
    void SetDataFolder(const std::string& folder) override { dataFolder_ = folder; }
    // Reads Login.dat (AccountStore::Load); LastLoad tells what was found.
    void LoadAccounts() override;
    // Reads the accounts again, then shows the dialog. True after an accepted login.
    bool RunLoginDialog() override;
    // Appends the record of `code` (EV_LOGIN, EV_LOGOUT) for the current user; see
    // AppendRecord for its result.
    void WriteLoginRecord(std::uint8_t code) override { (void)AppendRecord(code); }
    std::int32_t CurrentUser() const override { return currentUser_; }
    // Indexes outside 0..119 are ignored.
    void SetCurrentUser(std::int32_t user) override;
    std::int32_t CurrentLevel() const override { return store_.Table().Level(static_cast<std::size_t>(currentUser_)); }

    // The credential check of the dialog's OK: the typed name and password (UTF-8 from the
    // controls, at most 17 CP950 bytes of each are taken). 1 and the matching account becomes
    // the current user; 0 and the current user stays as it was.
    int CheckAccount(std::string_view typedName, std::string_view typedPassword);

    // Writes the accounts (5280-byte Login.dat and the hash file). 1 on success.
    int SaveAccounts();
    // The table as the account editor copies it; its password fields hold no secret.
    const AccountTable& Accounts() const { return store_.Table(); }
    // Takes the editor's copy back (new passwords typed into it are hashed at once). Nothing
    // is written before SaveAccounts.
    void SetAccounts(const AccountTable& table) { store_.SetTable(table); }

    // The record of `code` for the current user, appended to the daily message file (and
    // the backup copy). Takes no lock. 1 when the data folder's file got it.
    int AppendRecord(std::uint8_t code);

    const AccountLoad& LastLoad() const { return lastLoad_; }
    const std::string& MessageFolder() const { return messageFolder_; }
    const std::string& DataFolder() const { return dataFolder_; }

    static const platform::Clock& SystemClockInstance();

private:
    const platform::Profile& Profile();

    const platform::Profile* profile_ = nullptr;
    std::unique_ptr<platform::Profile> ownProfile_;
    const platform::Clock& clock_;
    RetrySleep sleep_;
    LoginDialog* dialog_ = nullptr;
    std::int32_t currentUser_ = 0;
    AccountStore store_;
    AccountLoad lastLoad_;
    std::string messageFolder_;
    std::string dataFolder_;
};
