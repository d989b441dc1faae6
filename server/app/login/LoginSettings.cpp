/*
 * Reads the login and tray values from a profile and fills in built-in account texts where the
 * profile gives none.
 */
#include "server/app/login/LoginSettings.h"

#include "platform/Cp950.h"

namespace {

std::string AccountText(const platform::Profile& p, std::string_view key, std::string_view builtin)
{
    std::string v = p.GetString(SEC_SETTINGS, key);
    std::string cp950 = platform::Utf8ToCp950(v.empty() ? builtin : v);
    // Cut after the conversion, so the limit counts CP950 bytes: a Chinese character takes two
    // there but usually three in UTF-8.
    cp950 = std::string(CutAccountText(cp950));
    return cp950.empty() ? std::string(builtin) : cp950;
}

} // namespace

DefaultAccountTexts DefaultAccountTexts::Read(const platform::Profile& profile)
{
    DefaultAccountTexts t;
    t.name0 = AccountText(profile, KEY_DEFAULT_USER0, BUILTIN_DEFAULT_NAME0);
    t.password0 = AccountText(profile, KEY_DEFAULT_PASSWORD0, BUILTIN_DEFAULT_NAME0);
    t.name1 = AccountText(profile, KEY_DEFAULT_USER1, BUILTIN_DEFAULT_NAME1);
    t.password1 = AccountText(profile, KEY_DEFAULT_PASSWORD1, BUILTIN_DEFAULT_NAME1);
    return t;
}

RecordBackupSettings RecordBackupSettings::Read(const platform::Profile& profile)
{
    RecordBackupSettings s;
    // Any nonzero number turns the backup on; with an empty folder AppendLoginRecord still makes
    // no copy.
    s.backup = profile.GetInt(SEC_FILES, KEY_CHECK_BACKUP, DEFAULT_CHECK_BACKUP) != 0;
    s.folder = profile.GetString(SEC_FILES, KEY_BACKUP_PATH);
    return s;
}

std::string ReadHomePage(const platform::Profile& profile)
{
    return profile.GetString(SEC_SETTINGS, KEY_HOME_PAGE);
}
