#pragma once
// Which language file the start-up loads. The system language is taken from the locale of
// messages (LC_ALL, else LC_MESSAGES, else LANG) and chosen from as the program always chose
// its language library:
//   Chinese, Simplified (zh_CN)  -> "Chinese_sim.dll"
//   Chinese, any other region    -> none: the built-in Traditional Chinese texts
//   Danish (da)                  -> "Danish.dll"
//   Hungarian (hu)               -> "Hungarian.dll"
//   any other                    -> "English.dll"
// The files are data-only string tables (StringTable.h) in data folder / "Language"; their
// names are looked up without case, as the system's file names always were.

#include "server/app/strings/StringTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The system language as primary and sub-language numbers.
inline constexpr int LANG_NEUTRAL = 0;
inline constexpr int LANG_CHINESE = 4;
inline constexpr int LANG_DANISH = 6;
inline constexpr int LANG_ENGLISH = 9;
inline constexpr int LANG_HUNGARIAN = 14;
inline constexpr int SUBLANG_DEFAULT = 1;
inline constexpr int SUBLANG_CHINESE_TRADITIONAL = 1;
inline constexpr int SUBLANG_CHINESE_SIMPLIFIED = 2;
inline constexpr int SUBLANG_CHINESE_HONGKONG = 3;
inline constexpr int SUBLANG_CHINESE_SINGAPORE = 4;
inline constexpr int SUBLANG_CHINESE_MACAU = 5;

inline constexpr std::string_view LANGUAGE_FOLDER = "Language";
inline constexpr std::string_view LANGUAGE_FALLBACK = "English.Dll";

struct SystemLanguage {
    int primary = LANG_NEUTRAL;
    int sub = 0;
    bool operator==(const SystemLanguage&) const = default;
};

// The locale of messages from the environment; "C" when none is set.
std::string MessagesLocale();
// "zh_TW.UTF-8", "da_DK", "hu" ... as a system language; C, POSIX and unknown languages give
// LANG_NEUTRAL or their own number.
SystemLanguage LanguageFromLocale(std::string_view locale);
// The file name the table above gives; empty for the built-in texts.
std::string LanguageFileFor(SystemLanguage lang);

// The entry of `folder` whose name equals `name` without regard to case (an exact match
// first); nullopt when there is none or the name holds a path separator.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder, std::string_view name);

// The outcome of the start-up's language step.
struct LanguageLoad {
    std::optional<StringTable> table;   // the loaded file; none: the built-in texts
    std::filesystem::path loaded;       // the file it came from
    // Set when the chosen file and the fallback both failed: the two full names tried.
    std::optional<std::pair<std::string, std::string>> failed;
};

// The language step: `configured` (Files/Language) replaces the chosen name when not empty;
// an empty name means the built-in texts; otherwise the named file, then "English.Dll", from
// dataFolder / "Language". User-interface thread.
LanguageLoad LoadLanguage(std::string_view dataFolder, SystemLanguage system, std::string_view configured);

// The locale of Qt's own texts (the file and print choosers, the standard buttons) for the
// language file the start-up loaded, by its name without case (`loaded` empty: the built-in
// Traditional Chinese): "zh_TW", "zh_CN", "da", "hu"; empty for English and any other file,
// which keep Qt's own English.
std::string QtTextsLocale(const std::filesystem::path& loaded);

// The start-up's message when both files failed.
std::string LanguageFailureMessage(const std::string& first, const std::string& second);
