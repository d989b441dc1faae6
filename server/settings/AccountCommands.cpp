/*
 * Both commands take the same path: check the right, run a dialog over a copy, put the copy in
 * force, then write it to disk. A dialog that is not accepted ends the command before those last
 * two steps.
 */
#include "server/settings/AccountCommands.h"

#include "server/settings/CAccess.h"
#include "server/settings/CPassword.h"
#include "server/dialogs/ToolStrings.h"

#include <string>

void OnChangePassword(CLogin& login, RequestLink& link, DialogHost& host)
{
    if (!login.LoggedIn()) {
        host.ShowMessage(IDS_NO_RIGHT);
        return;
    }
    CPassword dialog(link, host, login.Accounts(), login.CurrentUser());
    dialog.OnInitDialog();
    if (!host.RunDialog(dialog)) return;
    // Must precede the save, because SaveAccounts takes no accounts and works from what login
    // holds.
    login.SetAccounts(dialog.Accounts());
    if (login.SaveAccounts() != 1)
        host.ShowMessage(IDS_CANNOT_WRITE_FILE, {(std::filesystem::path(login.DataFolder()) / ACCOUNT_FILE_NAME).string()});
}

void OnOperationRights(std::int32_t currentLevel, const AccessLevels& inForce,
                       const std::function<void(const AccessLevels&)>& setAccess, const std::filesystem::path& file,
                       RequestLink& link, DialogHost& host)
{
    // The threshold itself is enough: with a rights level of 3, level 3 passes and level 2 is
    // refused.
    if (currentLevel < inForce[ACCESS_RIGHTS]) {
        host.ShowMessage(IDS_NO_RIGHT);
        return;
    }
    CAccess dialog(link, host, inForce);
    dialog.OnInitDialog();
    if (!host.RunDialog(dialog)) return;
    setAccess(dialog.Levels());
    if (!SaveAccessFile(file, dialog.Levels())) host.ShowMessage(IDS_CANNOT_WRITE_FILE, {file.string()});
}
