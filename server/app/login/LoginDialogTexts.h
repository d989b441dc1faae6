#pragma once
// The texts of dialog 1031, the login, as keys of the string tables; the dialog shows each in
// the language in use.

#include <array>
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view LOGIN_TEXT_CAPTION = "dialog.1031.caption";
inline constexpr std::string_view LOGIN_TEXT_NAME = "dialog.1031.name";   // beside edit 1251
inline constexpr std::string_view LOGIN_TEXT_PASSWORD = "dialog.1031.1093";
inline constexpr std::string_view LOGIN_TEXT_OK = "dialog.1031.1";
inline constexpr std::string_view LOGIN_TEXT_CANCEL = "dialog.1031.2";
inline constexpr std::array LOGIN_DIALOG_TEXTS{LOGIN_TEXT_CAPTION, LOGIN_TEXT_NAME, LOGIN_TEXT_PASSWORD, LOGIN_TEXT_OK,
                                               LOGIN_TEXT_CANCEL};

// The text of a key in the language in use (the shell's string tables).
using TextLookup = std::function<std::string(std::string_view key)>;
