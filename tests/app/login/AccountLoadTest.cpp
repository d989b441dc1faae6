// Loading Login.dat by its length (missing, 0, 880, 5279, 5280, 5281 bytes), the default
// accounts as settings of the installation, the kept copy of a file of a wrong length, and
// saving through a temporary file.

#include "platform/AtomicFile.h"
#include "server/app/login/AccountStore.h"
#include "server/app/login/CLogin.h"
#include "server/app/login/LoginFiles.h"
#include "server/app/login/LoginSettings.h"
#include "tests/app/login/LoginRig.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace loginrig;

namespace {

// The tests run CLogin on real files in a temporary folder. LoadAccounts chooses by the length of
// Login.dat whether to take the table, read the older and smaller form or put in the defaults;
// LoginAs then shows which accounts are in force, and SaveAccounts writes the current form.
// Profile entries for the default accounts must be set before the load, which is when they are
// used. The fixture declares env first, because the profile and the path of Login.dat depend on
// it.
struct LoginFolder : ::testing::Test {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    CLogin login{profile};
    fs::path dat = env.DataDir() / "Login.dat";

    void SetUp() override
    {
        login.SetDataFolder(env.DataDir().string());
        login.SetMessageFolder(env.DataDir().string());
    }
    std::vector<fs::path> Kept() const
    {
        std::vector<fs::path> kept;
        for (const auto& e : fs::directory_iterator(env.DataDir()))
            if (e.path().filename().string().rfind("Login.dat.kept-", 0) == 0) kept.push_back(e.path());
        return kept;
    }
    // Gives the account number, or -1 when the login is refused. Zero cannot mean failure, since
    // it is the number of the first account.
    int LoginAs(const std::string& name, const std::string& password)
    {
        return login.CheckAccount(name, password) == 1 ? login.CurrentUser() : -1;
    }
};

// A 5280-byte or 880-byte file in the clear, as an older installation wrote it.
std::string ClearTable(std::size_t accounts, const std::string& prefix)
{
    const bool old = accounts == OLD_ACCOUNT_COUNT;
    // An account takes 44 bytes in both forms, 20 for the name, 20 for the password and 4 for the
    // level: 20 * 44 = 880 and 120 * 44 = 5280. The zero fill also ends the short texts.
    std::string bytes(old ? OLD_ACCOUNT_TABLE_SIZE : ACCOUNT_TABLE_SIZE, '\0');
    const std::size_t passwordsAt = old ? OLD_ACCOUNT_PASSWORDS_AT : ACCOUNT_PASSWORDS_AT;
    const std::size_t levelsAt = old ? OLD_ACCOUNT_LEVELS_AT : ACCOUNT_LEVELS_AT;
    // With 120 accounts i is 0, then 119, then 238, which ends the loop. The count must be above
    // 1, or the step would be 0 and the loop endless.
    for (std::size_t i = 0; i < accounts; i += accounts - 1) {   // the first and the last
        const std::string n = prefix + std::to_string(i);
        bytes.replace(20 * i, n.size(), n);
        bytes.replace(passwordsAt + 20 * i, n.size() + 3, n + "-pw");
        // The remainder keeps levels within 0 to 63: account 19 gets 19, account 119 gets 55. Only
        // the first of the four bytes is set.
        bytes[levelsAt + 4 * i] = static_cast<char>(i % 64);
    }
    return bytes;
}

} // namespace

struct LengthCase {
    const char* name;
    long length;   // -1: no file
    bool defaults;
    bool kept;
};

// GoogleTest finds this function through the type's namespace and prints the case by name instead
// of as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << c.name;
}

class LoadByLength : public LoginFolder, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(LoadByLength, DefaultsReplaceEveryOtherLength)
{
    const LengthCase c = GetParam();
    std::string original;
    if (c.length == ACCOUNT_TABLE_SIZE) original = ClearTable(ACCOUNT_COUNT, "new");
    else if (c.length == OLD_ACCOUNT_TABLE_SIZE) original = ClearTable(OLD_ACCOUNT_COUNT, "old");
    else if (c.length >= 0) original = std::string(static_cast<std::size_t>(c.length), 'x');
    if (c.length >= 0) WriteAll(dat, original);

    login.LoadAccounts();
    EXPECT_EQ(login.LastLoad().result, 1);
    EXPECT_EQ(login.LastLoad().form, c.defaults ? AccountFileForm::Defaults
                                     : c.length == OLD_ACCOUNT_TABLE_SIZE ? AccountFileForm::Old
                                                                           : AccountFileForm::Current);
    const std::vector<fs::path> kept = Kept();
    ASSERT_EQ(kept.size(), c.kept ? 1u : 0u);
    if (c.kept) {
        // The kept copy must equal the rejected file byte for byte, so nothing is lost when the
        // defaults take its place.
        EXPECT_EQ(ReadAll(kept[0]), original);
    }

    if (c.defaults) {
        EXPECT_EQ(fs::file_size(dat), ACCOUNT_TABLE_SIZE);
        EXPECT_EQ(LoginAs("plome", "plome"), 0);
        EXPECT_EQ(login.CurrentLevel(), 0);
        EXPECT_EQ(LoginAs("kandrilowa", "kandrilowa"), 1);
        EXPECT_EQ(login.CurrentLevel(), 63);
        // A valid name with the other account's password is refused, so name and password are
        // checked as a pair.
        EXPECT_EQ(LoginAs("plome", "kandrilowa"), -1);
    } else if (c.length == OLD_ACCOUNT_TABLE_SIZE) {
        EXPECT_EQ(LoginAs("old0", "old0-pw"), 0);
        EXPECT_EQ(LoginAs("old19", "old19-pw"), 19);
        EXPECT_EQ(login.CurrentLevel(), 19);
        // Loading the old form does not convert the file. Only the save below brings it from 880
        // to 5280 bytes.
        EXPECT_EQ(fs::file_size(dat), OLD_ACCOUNT_TABLE_SIZE);   // until the next save
        EXPECT_EQ(login.SaveAccounts(), 1);
        EXPECT_EQ(fs::file_size(dat), ACCOUNT_TABLE_SIZE);
    } else {
        EXPECT_EQ(LoginAs("new119", "new119-pw"), 119);
        // The defaults must not be mixed into a table that was read from a good file.
        EXPECT_EQ(LoginAs("plome", "plome"), -1);
        EXPECT_EQ(fs::file_size(dat), ACCOUNT_TABLE_SIZE);
    }
}

// The lengths stand one byte to either side of 5280, beside the old size, an empty file and none.
// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lengths, LoadByLength,
                         ::testing::Values(LengthCase{"Missing", -1, true, false}, LengthCase{"Empty", 0, true, false},
                                           LengthCase{"Old880", 880, false, false},
                                           LengthCase{"Short5279", 5279, true, true},
                                           LengthCase{"Table5280", 5280, false, false},
                                           LengthCase{"Long5281", 5281, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginFolder, DefaultTableOnDiskHoldsNamesLevelsAndMarksOnly)
{
    login.LoadAccounts();
    const std::string bytes = ReadAll(dat);
    // The expected table is built with empty passwords and only marked as hashed for accounts 0
    // and 1. Equal bytes therefore prove that no password text reaches Login.dat.
    AccountTable expected = AccountTable::Defaults({"plome", "", "kandrilowa", ""});
    expected.MarkPasswordHashed(0);
    expected.MarkPasswordHashed(1);
    EXPECT_EQ(bytes, AsString(expected));
    struct stat st {};
    ASSERT_EQ(::stat((env.DataDir() / "Login.hash").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode. What is left must let the owner alone read
    // and write the hashes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LoginFolder, DefaultAccountsComeFromTheProfile)
{
    ASSERT_TRUE(profile.WriteString("Settings", "DefaultUser1", "admin"));
    // The text has 23 characters, more than the 17 that are kept, so the login below uses its
    // first 17.
    ASSERT_TRUE(profile.WriteString("Settings", "DefaultPassword1", "s3cret-and-far-too-long"));
    ASSERT_TRUE(profile.WriteString("Settings", "DefaultUser0", ""));   // empty: the built-in text
    login.LoadAccounts();
    EXPECT_EQ(login.Accounts().Name(1), "admin");
    EXPECT_EQ(LoginAs("admin", "s3cret-and-far-to"), 1);   // cut to 17 characters
    EXPECT_EQ(LoginAs("kandrilowa", "kandrilowa"), -1);
    EXPECT_EQ(LoginAs("plome", "plome"), 0);
}

TEST_F(LoginFolder, EveryLoadReadsTheFileAsItIsNow)
{
    login.LoadAccounts();
    // A copy: changing it leaves the table inside login as it was, so the new account exists only
    // in the file once the other store has saved it.
    AccountTable t = login.Accounts();
    t.SetName(7, "night");
    t.SetPassword(7, "shift");
    AccountStore other;
    other.SetTable(t);
    ASSERT_EQ(other.Save(env.DataDir()), 1);   // written by another copy of the table
    // The change on disk has no effect until LoadAccounts runs again.
    EXPECT_EQ(LoginAs("night", "shift"), -1);
    login.LoadAccounts();
    EXPECT_EQ(LoginAs("night", "shift"), 7);
}

TEST_F(LoginFolder, AFileThatCannotBeReadIsLeftAloneAndNobodyLogsIn)
{
    fs::create_directory(dat);   // opens, but is no file: unreadable even for root
    login.LoadAccounts();
    // A file that is there but cannot be read is not treated like a missing one. Putting in
    // defaults would replace accounts that may still exist, so nothing is written, and the later
    // save is refused as well.
    EXPECT_EQ(login.LastLoad().form, AccountFileForm::Unreadable);
    EXPECT_EQ(login.LastLoad().result, 0);
    EXPECT_TRUE(fs::is_directory(dat));
    EXPECT_EQ(LoginAs("plome", "plome"), -1);
    EXPECT_EQ(login.SaveAccounts(), 0);
    EXPECT_TRUE(fs::is_directory(dat));
}

TEST_F(LoginFolder, SavingLeavesNoTemporaryFileAndKeepsTheOldFileOnFailure)
{
    login.LoadAccounts();
    ASSERT_EQ(login.SaveAccounts(), 1);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(env.DataDir())) {
        (void)e;
        ++files;
    }
    // The whole folder is counted, so a leftover temporary file would show whatever its name.
    EXPECT_EQ(files, 2u);   // Login.dat and Login.hash

    const std::string before = ReadAll(dat);
    const char other[3] = {1, 2, 3};
    // A file cannot be renamed over a directory, so the replacement fails at its last step, when a
    // temporary file may already exist and has to be removed again.
    fs::create_directories(env.DataDir() / "blocked" / "inside");
    EXPECT_FALSE(platform::ReplaceFileAtomically(env.DataDir() / "blocked", std::string_view(other, 3), 0644));   // rename refused
    EXPECT_TRUE(fs::is_directory(env.DataDir() / "blocked" / "inside"));
    // Looks for the target's name between dots, which would mark a temporary file left by the
    // failed replacement.
    for (const auto& e : fs::directory_iterator(env.DataDir()))
        EXPECT_EQ(e.path().filename().string().find(".blocked."), std::string::npos) << e.path();
    EXPECT_EQ(ReadAll(dat), before);
}
