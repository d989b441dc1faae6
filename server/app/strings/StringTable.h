#pragma once
// The program's texts: a string table of keys and UTF-8 texts. The built-in table holds the
// Traditional Chinese texts (server/res/Strings.zh_TW.txt, compiled in); a language file in
// the data folder's Language folder holds the same keys in another language. A language file
// is data only: it is parsed as text and nothing in it is ever run or loaded as code.
//
// Keys: a string id as its decimal number ("10007", "57344"), or a resource text by name
// ("menu.128.33000", "dialog.1000.caption").
//
// File format (UTF-8):
//   PELOX-STRINGS 1          the first line
//   # a comment              lines starting with '#', and empty lines, are skipped
//   key=text                 text escapes: \n line feed, \t tab, \\ backslash
// Lines may end with CR LF. A file that breaks any rule (no header, a bad key, a bad escape,
// a key given twice, text that is not UTF-8, more than STRING_FILE_MAX bytes) is refused
// whole. Any thread may read a table; tables are not changed after they are built.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view STRING_FILE_HEADER = "PELOX-STRINGS 1";
inline constexpr std::size_t STRING_FILE_MAX = 256 * 1024;
inline constexpr std::size_t STRING_KEY_MAX = 64;
inline constexpr std::size_t STRING_TEXT_MAX = 2048;

class StringTable {
public:
    // Parses a table; nullopt (and a one-line reason in `error`) when it breaks a rule.
    static std::optional<StringTable> Parse(std::string_view bytes, std::string* error = nullptr);
    // Reads and parses a file; nullopt when it cannot be read or is refused.
    static std::optional<StringTable> Load(const std::filesystem::path& path, std::string* error = nullptr);

    // The text of `key`; nullopt when the table lacks it.
    std::optional<std::string> Find(std::string_view key) const;
    std::vector<std::string> Keys() const;
    std::size_t Size() const { return texts_.size(); }

private:
    std::map<std::string, std::string, std::less<>> texts_;
};

// The built-in Traditional Chinese table.
const StringTable& BuiltinStrings();

// The texts in use: the loaded language table, and the built-in text for a key it lacks.
class AppStrings {
public:
    AppStrings() = default;
    explicit AppStrings(std::optional<StringTable> language) : language_(std::move(language)) {}

    // The text of `key`; empty when neither table has it.
    std::string Get(std::string_view key) const;
    // A string id: Get of its decimal number.
    std::string Get(int id) const;
    bool HasLanguage() const { return language_.has_value(); }

private:
    std::optional<StringTable> language_;
};
