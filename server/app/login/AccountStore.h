#pragma once
// AccountStore: the AccountTable with its password hashes, and the two files that keep them in
// the data folder: Login.dat (names, levels, password fields holding only the mark) and
// Login.hash (PasswordFile.h). User-interface thread.
//
// Loading takes Login.dat by its length: 5280 bytes is the table, 880 bytes the older form of
// 20 accounts; a missing file, or one of any other length, is replaced by the default table
// (a non-empty file is first kept beside itself). Passwords found in the clear (an older
// installation's file) are hashed at once and both files rewritten in the form they were
// read in, so no password stays on the disk in the clear. Files are replaced atomically: the
// hash file first, then Login.dat, so a crash between the two leaves either the old
// passwords or the new ones usable.

#include "server/app/login/AccountTable.h"
#include "server/app/login/PasswordFile.h"

#include <filesystem>
#include <string_view>

inline constexpr std::string_view ACCOUNT_FILE_NAME = "Login.dat";
// Login.dat holds no secret and stays readable by the installation's other programs.
inline constexpr unsigned ACCOUNT_FILE_MODE = 0644;

// What LoadAccounts found in Login.dat.
enum class AccountFileForm {
    Current,      // 5280 bytes
    Old,          // 880 bytes, 20 accounts
    Defaults,     // missing or of another length: the default table
    Unreadable,   // it exists but could not be read: the table is empty, nobody can log in
};

struct AccountLoad {
    AccountFileForm form = AccountFileForm::Unreadable;
    bool keptAside = false;   // a file of a wrong length was copied beside itself first
    int converted = 0;        // password fields in the clear that were hashed or wiped
    int result = 0;           // 1 when the files hold what the table in memory holds
};

class AccountStore {
public:
    // Reads the two files of `dataFolder`. The default table takes its names and passwords
    // from `defaults`.
    AccountLoad Load(const std::filesystem::path& dataFolder, const DefaultAccounts& defaults);

    // Writes the table in the 5280-byte form, and the hashes. 1 when both files were written,
    // 0 when either failed (the files written before the failure are whole), and 0 without
    // writing when the last Load could not read one of them (it would be overwritten unseen).
    int Save(const std::filesystem::path& dataFolder);

    // The index of the first account, in rising order, whose stored name equals `name` and
    // whose password is `password` (both CP950, cut to ACCOUNT_TEXT_MAX bytes first, the
    // comparison exact); -1 when none. Accounts with an empty name or password never match.
    int Check(std::string_view name, std::string_view password) const;

    const AccountTable& Table() const { return table_; }
    // Takes a table edited elsewhere (the account editor's copy): a password field holding
    // text is a new password, hashed at once; a marked field keeps its hash; an empty field
    // drops it. Nothing is written before Save.
    void SetTable(const AccountTable& table);
    const PasswordHashes& Hashes() const { return hashes_; }

private:
    // Hashes every password field in the clear and marks it; drops the hashes of fields that
    // are empty and wipes what an older text left after their zero. The count of fields
    // changed, or -1 when hashing failed (such a field stays as it
    // is in memory, cannot log in, and nothing may be written).
    int HashClearPasswords();
    bool WriteFiles(const std::filesystem::path& dataFolder, AccountFileForm form);

    AccountTable table_;
    PasswordHashes hashes_;
    bool unreadable_ = false;
};
