#pragma once
// What the start-up, the shut-down and the main frame ask of the login object (theLogin):
// its folders and accounts, the login dialog, the operator records, the current user and the
// two flags of the tray behaviour. CLogin implements it; tests use a fake.
// User-interface thread only.

#include <cstdint>
#include <string>

inline constexpr std::uint8_t LOGIN_RECORD_LOGIN = 20;    // EV_LOGIN
inline constexpr std::uint8_t LOGIN_RECORD_LOGOUT = 21;   // EV_LOGOUT

class LoginService {
public:
    virtual ~LoginService() = default;

    virtual void SetMessageFolder(const std::string& folder) = 0;
    virtual void SetDataFolder(const std::string& folder) = 0;
    // Reads the accounts file.
    virtual void LoadAccounts() = 0;
    // Shows the login dialog modally. True when an account was accepted (it is then the
    // current user); false after Cancel (the current user is unchanged).
    virtual bool RunLoginDialog() = 0;
    // Appends an EV_LOGIN (20) or EV_LOGOUT (21) record of the current user to the daily
    // message file. Takes no lock itself.
    virtual void WriteLoginRecord(std::uint8_t code) = 0;

    // The current user: index 0..119; 0 also after every logout.
    virtual std::int32_t CurrentUser() const = 0;
    virtual void SetCurrentUser(std::int32_t user) = 0;
    // The account level of the current user (0..63).
    virtual std::int32_t CurrentLevel() const = 0;

    // The tray behaviour's flags, kept here and set by the main frame.
    bool LoggedIn() const { return loggedIn_; }
    void SetLoggedIn(bool on) { loggedIn_ = on; }
    bool Hidden() const { return hidden_; }
    void SetHidden(bool on) { hidden_ = on; }

private:
    bool loggedIn_ = false;
    bool hidden_ = false;
};
