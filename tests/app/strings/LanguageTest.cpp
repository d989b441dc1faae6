// The string tables (built-in and shipped language files) and the choice of the language file.

#include "server/app/CommandTable.h"
#include "server/app/DialogTexts.h"
#include "server/app/strings/LanguageChoice.h"
#include "server/app/strings/StringTable.h"
#include "tests/support/TestEnv.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The suites read these files in place or copy them out through CopyShipped; none of them writes
// here, so a test that needs a damaged file makes it in its own data folder.
const fs::path kShipped = fs::path(PELOX_RES_DIR) / "Language";

// An empty `as` keeps the shipped name. Calling it again for another file finds the Language
// folder already made, which create_directories accepts, but copy_file throws if the target name
// is already there, so copy each name once per data folder.
void CopyShipped(const fs::path& dataDir, const std::string& name, const std::string& as = {})
{
    fs::create_directories(dataDir / "Language");
    fs::copy_file(kShipped / name, dataDir / "Language" / (as.empty() ? name : as));
}

} // namespace

TEST(StringTable, ParseRules)
{
    const std::string h = "PELOX-STRINGS 1\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // Each refused entry breaks one rule, so a failure points at that rule. The last one is a
    // valid header followed by a single long comment line: only the header's 16 bytes on top of
    // STRING_FILE_MAX make it wrong. In the program entry, the literal is split after \x7F because
    // the hex escape would otherwise take in the E of ELF.
    const std::vector<Case> cases = {
        {"header only", h, true},
        {"crlf, comments and blanks", "PELOX-STRINGS 1\r\n# c\r\n\r\n1=a\\nb\r\n", true},
        {"no header", "1=a\n", false},
        {"empty file", "", false},
        {"other version", "PELOX-STRINGS 2\n1=a\n", false},
        {"no equals", h + "1 a\n", false},
        {"bad key", h + "a b=c\n", false},
        {"empty key", h + "=c\n", false},
        {"bad escape", h + "1=a\\x41\n", false},
        {"trailing backslash", h + "1=a\\\n", false},
        {"control character", h + "1=a\tb\n", false},
        {"key twice", h + "1=a\n1=b\n", false},
        {"not utf-8", h + "1=\xC3\x28\n", false},
        {"overlong utf-8", h + "1=\xC0\xAF\n", false},
        {"a program", std::string("\x7F" "ELF\x02\x01\x01", 7) + std::string(64, '\0'), false},
        {"text too long", h + "1=" + std::string(STRING_TEXT_MAX + 1, 'a') + "\n", false},
        {"file too large", h + std::string(STRING_FILE_MAX, '#'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(StringTable::Parse(c.bytes, &why).has_value(), c.ok) << why;
    }
    // After C++ unescaping, the first entry still holds backslash sequences for the parser to
    // decode, giving a, newline, b, tab, backslash, c. A tab must be written as an escape, since
    // the raw one is refused above. The second entry is split at its first equals sign, so its
    // text keeps the other: x=y.
    const auto t = StringTable::Parse("PELOX-STRINGS 1\n10007=a\\nb\\t\\\\c\nmenu.128.33000=x=y\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Find("10007"), std::optional<std::string>("a\nb\t\\c"));
    EXPECT_EQ(t->Find("menu.128.33000"), std::optional<std::string>("x=y"));
    EXPECT_FALSE(t->Find("10008"));
}

TEST(StringTable, BuiltinHoldsTheTextsGiven)
{
    const StringTable& b = BuiltinStrings();
    ASSERT_GT(b.Size(), 50u);
    EXPECT_EQ(b.Find("57344"), std::optional<std::string>("537Server"));
    EXPECT_EQ(b.Find("10007"), std::optional<std::string>("RS-232 通訊錯誤\n請檢查線路或控制器是否異常\n"
                                                          "接收到的訊息可能有錯誤 !\n如果錯誤持續發生可先暫停訊息查詢 !"));
    EXPECT_EQ(b.Find("33000"), std::optional<std::string>("選擇RS-232(COM:X)\n選RS-232"));
    EXPECT_EQ(b.Find("33012"), std::optional<std::string>("00:00:00"));
    EXPECT_EQ(b.Find("10039"), std::optional<std::string>("用戶名稱已經存在了"));
    EXPECT_EQ(b.Find("menu.128.33004"), std::optional<std::string>("[&P] 暫停RCU掃瞄"));
    EXPECT_EQ(b.Find("menu.130.61202"), std::optional<std::string>("執行程式"));
    // ID_SYNC_CLOCKS and ID_LT300 have no prompt string.
    EXPECT_FALSE(b.Find(std::to_string(ID_SYNC_CLOCKS)));
    EXPECT_FALSE(b.Find(std::to_string(ID_LT300)));
}

// The built-in table is the reference. It is first checked against the command layouts and the
// dialog keys, then every shipped file must have exactly its keys, so a new command or dialog text
// needs an entry in the built-in table and in all four files.
TEST(StringTable, EveryShippedLanguageCoversEveryId)
{
    const auto builtin = BuiltinStrings().Keys();
    // Every text the frame builds from the command table is in the built-in table.
    for (const auto& layout : MainMenuLayout()) {
        EXPECT_TRUE(BuiltinStrings().Find("menu.128.popup." + std::to_string(layout.popup)));
        for (int id : layout.items) {
            // A zero in a layout is no command and has no text to look up.
            if (id) {
                EXPECT_TRUE(BuiltinStrings().Find("menu.128." + std::to_string(id))) << id;
            }
        }
    }
    for (int id : TrayMenuLayout()) {
        if (id) {
            EXPECT_TRUE(BuiltinStrings().Find("menu.130." + std::to_string(id))) << id;
        }
    }
    // Every dialog's texts, and no text of the shell's own dialogs that is not listed (the
    // tools' and settings' dialogs are held to the tables by their own tests).
    const auto dialogKeys = DialogTextKeys();
    for (std::string_view key : dialogKeys) EXPECT_TRUE(BuiltinStrings().Find(key)) << key;
    // Keeps the key up to and including its second dot, so dialog.12.3 gives the prefix dialog.12.
    // and cannot match the keys of dialog.120. A key with no second dot makes find return npos;
    // adding 1 wraps to 0, the prefix is empty and matches every listed key, so such a key must be
    // listed too.
    const auto shellDialog = [&](const std::string& k) {
        const std::string prefix = k.substr(0, k.find('.', std::string_view("dialog.").size()) + 1);
        return std::any_of(dialogKeys.begin(), dialogKeys.end(),
                           [&](std::string_view d) { return d.rfind(prefix, 0) == 0; });
    };
    for (const auto& k : builtin) {
        // The dialog. test has to come first, because shellDialog would also claim a key without
        // dots, such as 10007.
        if (k.rfind("dialog.", 0) == 0 && shellDialog(k)) {
            EXPECT_NE(std::find(dialogKeys.begin(), dialogKeys.end(), k), dialogKeys.end()) << k;
        }
    }
    for (const char* file : {"English.dll", "Chinese_sim.dll", "Danish.dll", "Hungarian.dll"}) {
        SCOPED_TRACE(file);
        std::string why;
        const auto t = StringTable::Load(kShipped / file, &why);
        ASSERT_TRUE(t) << why;
        // Equality works both ways: a key that only the language file has fails just like a
        // missing one.
        EXPECT_EQ(t->Keys(), builtin);
        for (const auto& k : builtin) EXPECT_FALSE(t->Find(k)->empty()) << k;
    }
}

// A language file translates every text the built-in table translates: an entry left as its
// English text fails, unless it is the same word in that language.
TEST(StringTable, EveryLanguageFileTranslatesEveryTranslatedText)
{
    struct Language {
        const char* file;
        // Matched by text and not by key, so a listed word is accepted wherever it occurs in that
        // language.
        std::vector<std::string> sameWord;
    };
    const std::vector<Language> languages = {
        {"Chinese_sim.dll", {}},
        {"Danish.dll", {"OK", "OK [&Y]", "Printer", "Terminal", "Destination"}},
        {"Hungarian.dll", {"OK", "OK [&Y]"}},
    };
    std::string why;
    const auto english = StringTable::Load(kShipped / "English.dll", &why);
    ASSERT_TRUE(english) << why;
    for (const auto& language : languages) {
        SCOPED_TRACE(language.file);
        const auto t = StringTable::Load(kShipped / language.file, &why);
        ASSERT_TRUE(t) << why;
        for (const auto& k : english->Keys()) {
            const auto text = t->Find(k);
            const auto en = english->Find(k);
            // Passes over keys the file lacks, texts that differ from the English, and texts the
            // built-in table itself has in English. What is left is an English text where the
            // built-in one differs, such as OK in Danish, and it must be in sameWord. The test of
            // text comes first because the next one dereferences it.
            if (!text || *text != *en || BuiltinStrings().Find(k) == en) continue;
            const auto& same = language.sameWord;
            EXPECT_NE(std::find(same.begin(), same.end(), *text), same.end()) << k << " = " << *text;
        }
    }
}

TEST(LanguageChoice, LocaleToFile)
{
    struct Case {
        const char* locale;
        const char* file;
    };
    // What follows the territory makes no difference: hu_HU@euro still gives the Hungarian file.
    // Of the Chinese locales only zh_CN gets Chinese_sim.dll, and a language without a file of its
    // own, such as de_DE, gets English.dll.
    for (const Case c : {Case{"zh_CN.UTF-8", "Chinese_sim.dll"}, Case{"zh_TW.UTF-8", ""}, Case{"zh_HK", ""},
                         Case{"zh_SG.GB2312", ""}, Case{"zh", ""}, Case{"da_DK.UTF-8", "Danish.dll"},
                         Case{"hu_HU@euro", "Hungarian.dll"}, Case{"en_GB.UTF-8", "English.dll"},
                         Case{"de_DE.UTF-8", "English.dll"}, Case{"C", "English.dll"}, Case{"POSIX", "English.dll"},
                         Case{"", "English.dll"}}) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LanguageFileFor(LanguageFromLocale(c.locale)), c.file);
    }
}

TEST(LanguageChoice, QtTextsFollowTheFileLoaded)
{
    // The test creates none of these files, so the answer has to come from the path itself. The
    // name counts in any case: DANISH.DLL gives da.
    for (const auto& [loaded, locale] : std::vector<std::pair<fs::path, std::string>>{
             {"", "zh_TW"},
             {"/d/Language/Chinese_sim.dll", "zh_CN"},
             {"/d/Language/DANISH.DLL", "da"},
             {"/d/Language/hungarian.dll", "hu"},
             {"/d/Language/English.Dll", ""},
             {"/d/Language/German.dll", ""}}) {
        EXPECT_EQ(QtTextsLocale(loaded), locale) << loaded;
    }
}

TEST(LanguageChoice, MessagesLocaleOrder)
{
    const char* vars[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Copied, since the pointer from getenv may no longer hold the old value once setenv or
    // unsetenv has run.
    std::string saved[3];
    // Tells a variable that was unset from one set to an empty value, so that each is put back as
    // it was.
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(vars[i]);
        had[i] = v != nullptr;
        if (v) saved[i] = v;
    }
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "da_DK", 1);
    ::setenv("LANG", "hu_HU", 1);
    // LC_MESSAGES wins over LANG here only because LC_ALL was removed first; one set by whoever
    // runs the tests would decide instead.
    EXPECT_EQ(MessagesLocale(), "da_DK");
    ::setenv("LC_ALL", "zh_CN", 1);
    EXPECT_EQ(MessagesLocale(), "zh_CN");
    // The environment belongs to the whole process, so later tests would otherwise see these
    // locales. The casts drop the int results.
    for (int i = 0; i < 3; ++i) had[i] ? (void)::setenv(vars[i], saved[i].c_str(), 1) : (void)::unsetenv(vars[i]);
}

// The outcome depends on which files the Language folder holds, so every block has its own TestEnv
// and copies in just what its case needs.
TEST(LanguageChoice, LoadingAndTheFallback)
{
    const SystemLanguage danish{LANG_DANISH, SUBLANG_DEFAULT};
    const SystemLanguage traditional{LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL};
    {
        // A Danish system with Files/Language "English.dll": English.
        testsupport::TestEnv env;
        CopyShipped(env.DataDir(), "English.dll");
        CopyShipped(env.DataDir(), "Danish.dll");
        // Danish.dll is present as well, so English can only come from the configured name taking
        // precedence over the system language.
        const auto r = LoadLanguage(env.DataDir().string(), danish, "English.dll");
        ASSERT_TRUE(r.table);
        EXPECT_EQ(r.loaded.filename(), "English.dll");
        EXPECT_EQ(AppStrings(r.table).Get(10083), "Wrong controller model");
    }
    {
        // Traditional Chinese without Files/Language: built-in, nothing tried.
        testsupport::TestEnv env;
        const auto r = LoadLanguage(env.DataDir().string(), traditional, "");
        EXPECT_FALSE(r.table);
        // There is no Language folder here, so an attempt to open a file would have filled this
        // in, as the missing-folder case below shows.
        EXPECT_FALSE(r.failed);
    }
    {
        // The chosen file is missing: "English.Dll" is found whatever the case of its name.
        testsupport::TestEnv env;
        CopyShipped(env.DataDir(), "English.dll");
        const auto r = LoadLanguage(env.DataDir().string(), danish, "");
        ASSERT_TRUE(r.table);
        // The fallback is looked up as English.Dll, while the result carries the name as it is on
        // the disk.
        EXPECT_EQ(r.loaded.filename(), "English.dll");
    }
    {
        // A damaged Danish file is refused whole, and the fallback is used.
        testsupport::TestEnv env;
        CopyShipped(env.DataDir(), "English.dll");
        // CopyShipped must run first, as it makes the folder and an ofstream does not. The
        // insertion stops at the NUL, so the file holds three bytes and no header line.
        std::ofstream(env.DataDir() / "Language" / "Danish.dll") << "MZ\x90\x00 not a table";
        const auto r = LoadLanguage(env.DataDir().string(), danish, "");
        ASSERT_TRUE(r.table);
        EXPECT_EQ(r.loaded.filename(), "English.dll");
    }
    {
        // No Language folder: both full names are reported.
        testsupport::TestEnv env;
        // The data folder is given with a trailing slash here and without one elsewhere; the
        // reported names must still have a single slash before Language.
        const auto r = LoadLanguage(env.DataDir().string() + "/", danish, "");
        EXPECT_FALSE(r.table);
        ASSERT_TRUE(r.failed);
        const std::string folder = env.DataDir().string() + "/Language/";
        EXPECT_EQ(r.failed->first, folder + "Danish.dll");
        EXPECT_EQ(r.failed->second, folder + "English.Dll");
        EXPECT_EQ(LanguageFailureMessage(r.failed->first, r.failed->second),
                  "Can't open: " + folder + "Danish.dll and " + folder + "English.Dll, Used default Language !");
    }
    {
        // A configured name with a folder in it is not looked for outside the Language folder.
        testsupport::TestEnv env;
        CopyShipped(env.DataDir(), "Hungarian.dll");
        // Simply joined to the Language folder, this name would reach the Hungarian file just
        // copied, so the refusal comes from the folder part. The fallback is missing too, which
        // leaves no table and a filled failure.
        const auto r = LoadLanguage(env.DataDir().string(), danish, "../Language/Hungarian.dll");
        EXPECT_FALSE(r.table);
        EXPECT_TRUE(r.failed);
    }
}

TEST(LanguageChoice, KeysMissingFromALanguageFallBackToTheBuiltinText)
{
    const auto t = StringTable::Parse("PELOX-STRINGS 1\n10007=Comm error\n");
    const AppStrings s(t);
    EXPECT_EQ(s.Get(10007), "Comm error");
    // The parsed table has only 10007, so this text comes from the built-in one; a partial
    // language file still leaves the other texts readable.
    EXPECT_EQ(s.Get(10083), "控制器型號錯誤");
    EXPECT_EQ(s.Get("no.such.key"), "");
}
