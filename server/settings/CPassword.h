#pragma once
// CPassword: the logic of dialog 1033, the account editor. It works on a copy of the accounts:
// an operator of level 63 may choose any account and set its level, any other only the name
// and password of the own account (the rule holds here, not only in the disabled combos). A
// name that begins with another account's non-empty name is refused (IDS_USER_NAME_EXISTS).
// The password edit starts empty and no stored password is ever shown; left empty, the
// account's password stays as it was; a typed one goes into the copy in the clear, for
// CLogin::SetAccounts to hash. Names and passwords are CP950, cut at 17 bytes without
// splitting a character; text CP950 cannot encode (or a control character) is refused.

#include "server/app/login/AccountTable.h"
#include "server/settings/SettingsStrings.h"
#include "server/dialogs/DialogLogic.h"

#include <cstdint>
#include <optional>
#include <string>

// The CP950 bytes of text typed into an account field; nullopt when CP950 lacks a character of
// it or it holds a control character.
std::optional<std::string> AccountFieldText(const std::string& utf8);

class CPassword final : public DialogLogic {
public:
    // `accounts`: the copy to edit; `currentUser`: the operator who opened it.
    CPassword(RequestLink& link, DialogHost& host, const AccountTable& accounts, std::int32_t currentUser);
    int DialogId() const override { return IDD_PASSWORD; }

    void OnInitDialog();
    // The shown account's fields from the copy (the password edit empty).
    void ShowAccount();
    // 1 when the edits went into the copy, 0 when refused (a message was shown).
    int StoreAccount();
    // The account combo's new selection (its value) after the operator's choice.
    void OnSelchangeAccount();
    // True when the dialog may close with OK.
    bool OnOK() { return StoreAccount() == 1; }

    std::int32_t Selected() const { return selected_; }
    const AccountTable& Accounts() const { return accounts_; }

private:
    bool MayEditAll() const { return editorLevel_ >= ACCOUNT_LEVEL_MAX; }

    AccountTable accounts_;
    std::int32_t selected_;
    std::int32_t editorLevel_;
};
