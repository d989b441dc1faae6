/*
 * Turns the locale environment into a language, the language into a file name, and the name into a
 * loaded string table. LoadLanguage runs the last two steps and ends in one of three ways: a table
 * with its path, a pair of failed paths, or neither when no file is wanted. QtTextsLocale works
 * from the loaded path, so it follows the file really in use, fallback included. No state is kept
 * between calls.
 */
#include "server/app/strings/LanguageChoice.h"

#include "platform/PathJoin.h"

#include <initializer_list>
#include <cctype>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string MessagesLocale()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // A variable set to the empty string counts as unset, so the next one decides.
        if (v && *v) return v;
    }
    return "C";
}

SystemLanguage LanguageFromLocale(std::string_view locale)
{
    // language[_territory][.codeset][@modifier]
    const auto cut = locale.find_first_of(".@");
    const std::string_view name = locale.substr(0, cut);
    const auto us = name.find('_');
    const std::string lang = Lower(name.substr(0, us));
    // Without the npos test, us + 1 would wrap to 0 and "zh" would become its own region.
    const std::string region = us == std::string_view::npos ? std::string() : Lower(name.substr(us + 1));

    if (lang == "zh") {
        if (region == "cn") return {LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED};
        if (region == "hk") return {LANG_CHINESE, SUBLANG_CHINESE_HONGKONG};
        if (region == "sg") return {LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE};
        if (region == "mo") return {LANG_CHINESE, SUBLANG_CHINESE_MACAU};
        // "zh_TW.UTF-8", a bare "zh" and unlisted regions all end here.
        return {LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL};
    }
    if (lang == "da") return {LANG_DANISH, SUBLANG_DEFAULT};
    if (lang == "hu") return {LANG_HUNGARIAN, SUBLANG_DEFAULT};
    if (lang == "en") return {LANG_ENGLISH, SUBLANG_DEFAULT};
    // "C" or "fr_FR" gives neutral, which LanguageFileFor turns into English.dll.
    return {LANG_NEUTRAL, 0};
}

std::string LanguageFileFor(SystemLanguage lang)
{
    // The empty name means that no file is wanted; LoadLanguage then returns without reporting a
    // failure.
    if (lang.primary == LANG_CHINESE) return lang.sub == SUBLANG_CHINESE_SIMPLIFIED ? "Chinese_sim.dll" : "";
    if (lang.primary == LANG_DANISH) return "Danish.dll";
    if (lang.primary == LANG_HUNGARIAN) return "Hungarian.dll";
    return "English.dll";
}

std::optional<fs::path> FindFileNoCase(const fs::path& folder, std::string_view name)
{
    // Refusing separators keeps a configured name inside the folder.
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = folder / std::string(name);
    if (fs::is_regular_file(exact, ec)) return exact;
    const std::string want = Lower(name);
    // With the error code, a missing or unreadable folder ends the scan instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (Lower(it->path().filename().string()) == want && it->is_regular_file(ec)) return it->path();
    }
    return std::nullopt;
}

LanguageLoad LoadLanguage(std::string_view dataFolder, SystemLanguage system, std::string_view configured)
{
    LanguageLoad out;
    const std::string name = configured.empty() ? LanguageFileFor(system) : std::string(configured);
    if (name.empty()) return out;
    const fs::path folder = platform::JoinPath(dataFolder, LANGUAGE_FOLDER);
    // The fallback is also tried when the first file exists but does not load.
    for (const std::string_view tried : {std::string_view(name), LANGUAGE_FALLBACK}) {
        if (auto file = FindFileNoCase(folder, tried)) {
            if (auto table = StringTable::Load(*file)) {
                out.table = std::move(table);
                out.loaded = *file;
                return out;
            }
        }
    }
    out.failed = std::make_pair((folder / name).string(), (folder / std::string(LANGUAGE_FALLBACK)).string());
    return out;
}

std::string QtTextsLocale(const fs::path& loaded)
{
    if (loaded.empty()) return "zh_TW";
    // The path keeps the case found on disk, so it is lowered before comparing.
    const std::string name = Lower(loaded.filename().string());
    if (name == "chinese_sim.dll") return "zh_CN";
    if (name == "danish.dll") return "da";
    if (name == "hungarian.dll") return "hu";
    return {};
}

std::string LanguageFailureMessage(const std::string& first, const std::string& second)
{
    return "Can't open: " + first + " and " + second + ", Used default Language !";
}
