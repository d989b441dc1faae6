#pragma once
// The two rights commands of the Help menu: the account editor (ID_CHANGE_PASSWORD, an
// operator who logged in) and the rights dialog (ID_OPERATION_RIGHTS, the rights level). Each
// checks its right again before its dialog opens. A failed save is reported; what the dialog
// took stays in force in memory until the next save.

#include "server/app/AccessLevels.h"
#include "server/app/login/CLogin.h"
#include "server/dialogs/DialogHost.h"
#include "server/dialogs/RequestLink.h"

#include <cstdint>
#include <filesystem>
#include <functional>

// Runs dialog 1033 over a copy of `login`'s accounts; its OK hands the copy back (new passwords
// hashed) and writes Login.dat and its hash file.
void OnChangePassword(CLogin& login, RequestLink& link, DialogHost& host);

// Runs dialog 1357 when `currentLevel` reaches the rights level of `inForce`; its OK puts the
// new thresholds in force (`setAccess`) and writes them to `file` (Files/Access).
void OnOperationRights(std::int32_t currentLevel, const AccessLevels& inForce,
                       const std::function<void(const AccessLevels&)>& setAccess, const std::filesystem::path& file,
                       RequestLink& link, DialogHost& host);
