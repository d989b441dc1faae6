#include "server/settings/CPassword.h"

#include "platform/Cp950.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The item at position i is the number i, so a combo's selection can be used directly as an
// account index or a level.
std::vector<std::string> Numbered(int count, const char* format)
{
    std::vector<std::string> items;
    char buf[8];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, format, i);
        items.emplace_back(buf);
    }
    return items;
}

} // namespace

std::optional<std::string> AccountFieldText(const std::string& utf8)
{
    auto cp950 = platform::Utf8ToCp950Strict(utf8);
    if (!cp950) return std::nullopt;
    // The cast matters where char is signed: a lead byte such as 0xA4 would be -92 there and count
    // as a control character. Second bytes in CP950 start at 0x40, so this test cannot hit half of
    // a character.
    if (std::any_of(cp950->begin(), cp950->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return std::nullopt;
    return std::string(CutAccountText(*cp950));
}

// editorLevel_ is computed from selected_, so selected_ must stay declared before it. The level is
// taken once: changing one's own level in the copy does not alter what this dialog permits.
CPassword::CPassword(RequestLink& link, DialogHost& host, const AccountTable& accounts, std::int32_t currentUser)
    : DialogLogic(link, host), accounts_(accounts), selected_(IsAccountIndex(currentUser) ? currentUser : 0),
      editorLevel_(accounts.Level(static_cast<std::size_t>(selected_)))
{
}

void CPassword::OnInitDialog()
{
    controls_.SetItems(IDC_ACCOUNT_COMBO, Numbered(static_cast<int>(ACCOUNT_COUNT), "%03d"));
    controls_.SetItems(IDC_LEVEL_COMBO, Numbered(ACCOUNT_LEVEL_MAX + 1, "%02d"));
    controls_.SetValue(IDC_ACCOUNT_COMBO, selected_);
    controls_.Enable(IDC_ACCOUNT_COMBO, MayEditAll());
    controls_.Enable(IDC_LEVEL_COMBO, MayEditAll());
    ShowAccount();
}

void CPassword::ShowAccount()
{
    const auto i = static_cast<std::size_t>(selected_);
    const std::int32_t level = accounts_.Level(i);
    // A stored level outside the list shows no selection and is kept by StoreAccount.
    controls_.SetValue(IDC_LEVEL_COMBO, level >= 0 && level <= ACCOUNT_LEVEL_MAX ? level : -1);
    controls_.SetText(IDC_NAME_EDIT, platform::Cp950ToUtf8(accounts_.Name(i)));
    controls_.SetText(IDC_PASSWORD_EDIT, "");
}

int CPassword::StoreAccount()
{
    const auto name = AccountFieldText(controls_.Text(IDC_NAME_EDIT));
    const auto password = AccountFieldText(controls_.Text(IDC_PASSWORD_EDIT));
    if (!name || !password) {
        Host().ShowMessage(IDS_TEXT_NOT_CP950);
        return 0;
    }
    for (std::size_t j = 0; j < ACCOUNT_COUNT; ++j) {
        if (static_cast<std::int32_t>(j) == selected_) continue;
        const std::string_view stored = accounts_.Name(j);
        if (!stored.empty() && std::string_view(*name).starts_with(stored)) {
            Host().ShowMessage(IDS_USER_NAME_EXISTS, {}, MessageIcon::Error);   // the stop icon
            return 0;
        }
    }
    const auto i = static_cast<std::size_t>(selected_);
    const int level = controls_.Value(IDC_LEVEL_COMBO);
    if (MayEditAll() && level >= 0 && level <= ACCOUNT_LEVEL_MAX) accounts_.SetLevel(i, level);
    accounts_.SetName(i, *name);
    // Empty keeps the stored password (the field's mark and its hash).
    if (!password->empty()) accounts_.SetPassword(i, *password);
    return 1;
}

void CPassword::OnSelchangeAccount()
{
    const int chosen = controls_.Value(IDC_ACCOUNT_COMBO);
    // StoreAccount writes to selected_, so the index may move only after it succeeded. After a
    // refusal the combo goes back to the old account, and ShowAccount replaces the refused text
    // with the copy's values.
    if (MayEditAll() && IsAccountIndex(chosen) && StoreAccount() == 1) selected_ = chosen;
    controls_.SetValue(IDC_ACCOUNT_COMBO, selected_);
    ShowAccount();
}
