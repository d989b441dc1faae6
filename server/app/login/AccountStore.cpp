/*
 * Holds the accounts in memory as a table plus a parallel array of password hashes, joined by
 * account index, and keeps both in step with two files. Load fills them, converts passwords still
 * in clear and writes back only when something changed; Save converts again and writes the current
 * form. Check reads memory only. A failed read sets unreadable_, which makes Save refuse until a
 * later Load succeeds.
 */
#include "server/app/login/AccountStore.h"

#include "platform/AtomicFile.h"
#include "server/app/login/LoginFiles.h"
#include "server/app/login/PasswordHash.h"

#include <algorithm>
#include <cstring>

namespace fs = std::filesystem;

// Returns how many password fields changed, or -1 if a hash could not be made. Two clear passwords
// and one wiped remnant give 3; 0 tells Load that no write is needed. Accounts already marked are
// skipped, so calling it again retries just the failed ones.
int AccountStore::HashClearPasswords()
{
    int made = 0;
    bool failed = false;
    for (std::size_t i = 0; i < ACCOUNT_COUNT; ++i) {
        if (table_.PasswordHashed(i)) continue;
        const std::string_view clear = table_.Password(i);
        if (clear.empty()) {
            hashes_.hash[i].clear();
            // Bytes after the zero may be left of an older password: they go too.
            const auto f = table_.PasswordField(i);
            if (std::any_of(f.begin(), f.end(), [](std::uint8_t b) { return b != 0; })) {
                table_.ClearPassword(i);
                ++made;
            }
            continue;
        }
        std::optional<std::string> h = HashPassword(clear);
        if (!h) {
            // The field stays in clear and the hash empty, so Check cannot accept this account
            // until a later call succeeds.
            hashes_.hash[i].clear();
            failed = true;
            continue;
        }
        hashes_.hash[i] = std::move(*h);
        table_.MarkPasswordHashed(i);
        ++made;
    }
    return failed ? -1 : made;
}

bool AccountStore::WriteFiles(const fs::path& dataFolder, AccountFileForm form)
{
    // Hashes go first. If the second write fails, the accounts file still has its earlier fields
    // and the next Load hashes the clear ones again; the other order could leave fields marked as
    // hashed with no hash on disk.
    if (!SavePasswordFile(dataFolder / PASSWORD_FILE_NAME, hashes_)) return false;
    const fs::path path = dataFolder / ACCOUNT_FILE_NAME;
    if (form == AccountFileForm::Old) {
        const auto old = table_.ToOldForm();
        return platform::ReplaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(old.data()), old.size()), ACCOUNT_FILE_MODE);
    }
    return platform::ReplaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(table_.bytes.data()), table_.bytes.size()), ACCOUNT_FILE_MODE);
}

AccountLoad AccountStore::Load(const fs::path& dataFolder, const DefaultAccounts& defaults)
{
    AccountLoad r;
    table_ = AccountTable();
    hashes_ = PasswordHashes();
    // Assumed until the read has succeeded, so the early return below leaves Save blocked.
    unreadable_ = true;
    const fs::path path = dataFolder / ACCOUNT_FILE_NAME;
    const FileRead f = ReadSmallFile(path, ACCOUNT_TABLE_SIZE);

    if (f.status == FileReadStatus::Failed) return r;   // never overwrite what could not be read
    unreadable_ = false;
    if (f.status == FileReadStatus::Read && f.size == ACCOUNT_TABLE_SIZE) {
        std::memcpy(table_.bytes.data(), f.bytes.data(), ACCOUNT_TABLE_SIZE);
        r.form = AccountFileForm::Current;
    } else if (f.status == FileReadStatus::Read && f.size == OLD_ACCOUNT_TABLE_SIZE) {
        std::array<std::uint8_t, OLD_ACCOUNT_TABLE_SIZE> old {};
        std::memcpy(old.data(), f.bytes.data(), OLD_ACCOUNT_TABLE_SIZE);
        table_ = AccountTable::FromOldForm(old);
        ::explicit_bzero(old.data(), old.size());
        r.form = AccountFileForm::Old;
    } else {
        // Missing, empty or of a wrong length: the defaults. A file with content goes beside
        // itself first; when that fails it is left alone and the defaults hold in memory only.
        r.form = AccountFileForm::Defaults;
        const bool hasContent = f.status == FileReadStatus::TooLarge || f.size > 0;
        bool mayWrite = true;
        if (hasContent) {
            r.keptAside = platform::KeepFileAside(path);
            mayWrite = r.keptAside;
        }
        table_ = AccountTable::Defaults(defaults);
        r.converted = HashClearPasswords();
        // 1 only when old content was kept aside, the passwords were hashed and both files were
        // written; the defaults are in use either way.
        r.result = mayWrite && r.converted >= 0 && WriteFiles(dataFolder, AccountFileForm::Current) ? 1 : 0;
        return r;
    }

    const PasswordFileStatus hashFile = LoadPasswordFile(dataFolder / PASSWORD_FILE_NAME, hashes_);
    unreadable_ = hashFile == PasswordFileStatus::Failed;
    for (std::size_t i = 0; i < ACCOUNT_COUNT; ++i)
        if (!table_.PasswordHashed(i)) hashes_.hash[i].clear();   // stale: the field says otherwise
    r.converted = HashClearPasswords();
    // No field changed, so neither file is touched.
    if (r.converted == 0) {
        r.result = hashFile == PasswordFileStatus::Failed ? 0 : 1;
        return r;
    }
    // An unreadable hash file would lose the other accounts' hashes if it were rewritten now.
    const bool mayWrite = r.converted > 0 && hashFile != PasswordFileStatus::Failed;
    // Written back in the form it was found in; only Save turns an old file into the current form.
    r.result = mayWrite && WriteFiles(dataFolder, r.form) ? 1 : 0;
    return r;
}

int AccountStore::Save(const fs::path& dataFolder)
{
    // Writing after a failed read would replace good accounts or hashes with the empty ones in
    // memory.
    if (unreadable_ || HashClearPasswords() < 0) return 0;
    return WriteFiles(dataFolder, AccountFileForm::Current) ? 1 : 0;
}

void AccountStore::SetTable(const AccountTable& table)
{
    // Hashes stay at their index: a field already marked as hashed is paired with the hash held
    // there, so moving such an account to another index would give it the wrong password.
    table_ = table;
    (void)HashClearPasswords();
}

int AccountStore::Check(std::string_view name, std::string_view password) const
{
    const std::string_view typedName = CutAccountText(name);
    const std::string_view typedPassword = CutAccountText(password);
    bool nameFound = false;
    for (std::size_t i = 0; i < ACCOUNT_COUNT; ++i) {
        const std::string_view stored = table_.Name(i);
        // An account with no name or no password can never log in. The loop goes on after a wrong
        // password, so accounts sharing a name are each tried and the lowest matching index wins.
        if (stored.empty() || table_.Password(i).empty() || stored != typedName) continue;
        nameFound = true;
        if (!table_.PasswordHashed(i) || hashes_.hash[i].empty()) continue;
        if (VerifyPassword(typedPassword, hashes_.hash[i])) return static_cast<int>(i);
    }
    // An unknown name has run no VerifyPassword above; this call stands in for it.
    if (!nameFound) SpendVerifyTime(typedPassword);
    return -1;
}
