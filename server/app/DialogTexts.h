#pragma once
// Every dialog's texts as keys of the string tables ("dialog.<dialog>.<part>"). A dialog
// shows no text of its own making: each comes from the tables under a key listed here, so the
// tables' coverage test holds the built-in table and every language file to all of them.

#include "server/app/login/LoginDialogTexts.h"

#include <array>
#include <string_view>
#include <vector>

inline constexpr std::array<std::string_view, 5> ABOUT_DIALOG_TEXTS{
    "dialog.1000.caption", "dialog.1000.version", "dialog.1000.1359", "dialog.1000.legal", "dialog.1000.1"};

inline std::vector<std::string_view> DialogTextKeys()
{
    std::vector<std::string_view> keys(ABOUT_DIALOG_TEXTS.begin(), ABOUT_DIALOG_TEXTS.end());
    keys.insert(keys.end(), LOGIN_DIALOG_TEXTS.begin(), LOGIN_DIALOG_TEXTS.end());
    return keys;
}
