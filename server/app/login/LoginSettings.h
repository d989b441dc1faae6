#pragma once
// The profile values of 537Server that the login and the tray read: the two accounts of a new
// table, the backup copy of the operator records, and the web address behind a popup's
// title. Read again at each use, so a changed profile takes effect at once. Any thread.
//
//   Settings/DefaultUser0, DefaultPassword0   account 0 of a new table (level 0), "plome"
//   Settings/DefaultUser1, DefaultPassword1   account 1 (level 63), "kandrilowa"
//   Files/CHECK_BACKUP (0), Files/BACKUP_PATH  the backup copy of the records
//   Settings/HomePage (empty)                  opened by a click on a popup's title
// A missing or empty default name or password gives the built-in text, so a new table always
// has a level-63 account that can log in. Profile texts are UTF-8; the account texts are
// converted to CP950 and cut to ACCOUNT_TEXT_MAX bytes.

#include "platform/Profile.h"
#include "server/app/AppProfile.h"
#include "server/app/login/AccountTable.h"

#include <string>
#include <string_view>

inline constexpr std::string_view KEY_DEFAULT_USER0 = "DefaultUser0";
inline constexpr std::string_view KEY_DEFAULT_PASSWORD0 = "DefaultPassword0";
inline constexpr std::string_view KEY_DEFAULT_USER1 = "DefaultUser1";
inline constexpr std::string_view KEY_DEFAULT_PASSWORD1 = "DefaultPassword1";
inline constexpr std::string_view KEY_HOME_PAGE = "HomePage";

inline constexpr std::string_view BUILTIN_DEFAULT_NAME0 = "plome";
inline constexpr std::string_view BUILTIN_DEFAULT_NAME1 = "kandrilowa";

// The default accounts' texts, CP950, owned (DefaultAccounts views into it).
struct DefaultAccountTexts {
    std::string name0, password0, name1, password1;

    static DefaultAccountTexts Read(const platform::Profile& profile);
    DefaultAccounts View() const { return {name0, password0, name1, password1}; }
};

struct RecordBackupSettings {
    bool backup = false;
    std::string folder;

    static RecordBackupSettings Read(const platform::Profile& profile);
};

// Settings/HomePage as stored (UTF-8).
std::string ReadHomePage(const platform::Profile& profile);
