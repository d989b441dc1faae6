// Passwords as hashes: the hash itself, the hash file's form and what it refuses, and the
// conversion of an older file with passwords in the clear, after which no password is left
// on the disk in the clear.

#include "server/app/login/AccountStore.h"
#include "server/app/login/CLogin.h"
#include "server/app/login/PasswordFile.h"
#include "server/app/login/PasswordHash.h"
#include "tests/app/login/LoginRig.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace loginrig;

// Checks three layers in turn: the hashing functions on plain strings, the hash file's text
// through Format and Parse, and a CLogin working on real files. The last group shares the
// ClearFiles fixture, whose SetUp gives the login its data folder before a test body runs. Those
// tests prepare or damage Login.dat or Login.hash, call LoadAccounts, and then judge the outcome
// both by the bytes left on the disk and by who can still log in. LoadAccounts has to run before
// CheckAccount, since the checks rest on what the load read or converted.
TEST(PasswordHash, SaltedYescryptThatOnlyTheRightPasswordMatches)
{
    const auto a = HashPassword("kandrilowa");
    const auto b = HashPassword("kandrilowa");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->rfind("$y$", 0), 0u);
    EXPECT_NE(*a, *b);   // a fresh salt each time
    EXPECT_TRUE(VerifyPassword("kandrilowa", *a));
    EXPECT_TRUE(VerifyPassword("kandrilowa", *b));
    EXPECT_FALSE(VerifyPassword("Kandrilowa", *a));
    EXPECT_FALSE(VerifyPassword("kandrilow", *a));
    EXPECT_FALSE(VerifyPassword("", *a));
    EXPECT_FALSE(VerifyPassword("kandrilowa", a->substr(0, a->size() - 1)));
    EXPECT_FALSE(VerifyPassword("kandrilowa", ""));
    EXPECT_FALSE(VerifyPassword("x", "$1$abc$def"));   // another method is never accepted
}

TEST(PasswordFile, FormatAndParseRoundTrip)
{
    PasswordHashes h;
    h.hash[0] = "$y$j9T$salt$hash0";
    // 119 is the highest account number the file takes; 120 is refused in the table below. Empty
    // slots give no line, so two hashes in a table of 120 print as two lines.
    h.hash[119] = "$y$j9T$salt$hash119";
    EXPECT_EQ(h.Format(), "PELOX-LOGIN-HASH 1\n0 $y$j9T$salt$hash0\n119 $y$j9T$salt$hash119\n");
    // Starts at -1 so that the 0 expected below proves Parse set it.
    int rejected = -1;
    // Windows line ends, an empty line and a last line without its end are all taken without
    // counting as rejected.
    const PasswordHashes back = PasswordHashes::Parse("PELOX-LOGIN-HASH 1\r\n0 $y$j9T$salt$hash0\r\n\r\n"
                                                      "119 $y$j9T$salt$hash119",
                                                      &rejected);
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(back.hash, h.hash);
}

TEST(PasswordFile, RejectedLines)
{
    struct Case {
        const char* name;
        std::string text;
        int rejected;
        bool account5;
    };
    const std::string head = "PELOX-LOGIN-HASH 1\n";
    // A bad header refuses the whole text and counts once, so the good line for account 5 is not
    // used either. A bad line after a good header costs just itself: with "account 120" the next
    // line is still read. For "given twice" the table asks that account 5 has a hash, not which of
    // the two.
    const Case cases[] = {
        {"good", head + "5 $y$a$b\n", 0, true},
        {"no header", "5 $y$a$b\n", 1, false},
        {"other version", "PELOX-LOGIN-HASH 2\n5 $y$a$b\n", 1, false},
        {"account 120", head + "120 $y$a$b\n5 $y$a$b\n", 1, true},
        {"negative", head + "-1 $y$a$b\n", 1, false},
        {"given twice", head + "5 $y$a$b\n5 $y$c$d\n", 1, true},
        {"another method", head + "5 $6$a$b\n", 1, false},
        {"blank in hash", head + "5 $y$a $b\n", 1, false},
        {"no blank", head + "5$y$a$b\n", 1, false},
        {"leading zeros", head + "0005 $y$a$b\n", 1, false},
        {"too long", head + std::string(PASSWORD_FILE_MAX, '#'), 1, false},
    };
    for (const Case& c : cases) {
        int rejected = -1;
        const PasswordHashes h = PasswordHashes::Parse(c.text, &rejected);
        EXPECT_EQ(rejected, c.rejected) << c.name;
        EXPECT_EQ(!h.hash[5].empty(), c.account5) << c.name;
    }
}

// The order of the members matters: env is built first because the two paths ask it for the data
// folder, and it is destroyed last, after the login that works there.
struct ClearFiles : ::testing::Test {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    CLogin login{profile};
    fs::path dat = env.DataDir() / "Login.dat";
    fs::path hashFile = env.DataDir() / "Login.hash";

    void SetUp() override { login.SetDataFolder(env.DataDir().string()); }
    // Searches from the root of the test environment, not just the two known files, so a password
    // left in a copy or a temporary file there fails the test as well.
    void ExpectNoneOnDisk(const std::vector<std::string>& secrets)
    {
        for (const std::string& s : secrets) EXPECT_TRUE(FilesHolding(env.Root(), s).empty()) << s;
    }
};

TEST_F(ClearFiles, TableInTheClearIsConvertedWhenLoaded)
{
    AccountTable t;
    t.SetName(0, "alice");
    t.SetPassword(0, "wonderland-secret");   // then changed to a shorter one: leftovers follow its zero
    t.SetPassword(0, "tea-time");
    t.SetName(4, "bob");
    t.SetPassword(4, "builder-77");
    t.SetLevel(4, 63);
    t.SetPassword(9, "orphan-secret");   // no name: it cannot log in, and its password goes too
    t.SetPassword(9, "");
    WriteAll(dat, AsString(t));

    login.LoadAccounts();
    EXPECT_EQ(login.LastLoad().form, AccountFileForm::Current);
    // The three are slots 0, 4 and 9, so the nameless slot counts too.
    EXPECT_EQ(login.LastLoad().converted, 3);
    EXPECT_EQ(login.LastLoad().result, 1);
    // "tea-time" and its zero cover the first 9 bytes of "wonderland-secret"; what stays behind
    // them begins with "d-secret", hence that search text.
    ExpectNoneOnDisk({"d-secret", "tea-time", "builder-77", "orphan-"});
    const std::string bytes = ReadAll(dat);
    ASSERT_EQ(bytes.size(), ACCOUNT_TABLE_SIZE);
    EXPECT_EQ(bytes.substr(0, 5), "alice");
    // Names fill the first 2400 bytes, 120 slots of 20, and the passwords follow in slots of the
    // same size. A converted slot holds the byte 1 and then zeros to its end, so nothing of the
    // old text survives behind the mark.
    EXPECT_EQ(bytes.substr(2400, 20), std::string("\x01") + std::string(19, '\0'));
    EXPECT_EQ(bytes.substr(2400 + 9 * 20, 20), std::string(20, '\0'));
    struct stat st {};
    ASSERT_EQ(::stat(hashFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(login.CheckAccount("alice", "tea-time"), 1);
    EXPECT_EQ(login.CurrentUser(), 0);
    EXPECT_EQ(login.CheckAccount("bob", "builder-77"), 1);
    EXPECT_EQ(login.CurrentUser(), 4);

    // Loaded again: nothing left to convert, the same accounts log in.
    login.LoadAccounts();
    // A mark must not be taken for a password in the clear: hashing it would replace the real hash
    // and lock the account out.
    EXPECT_EQ(login.LastLoad().converted, 0);
    EXPECT_EQ(login.CheckAccount("alice", "tea-time"), 1);
    EXPECT_EQ(login.CurrentUser(), 0);
}

TEST_F(ClearFiles, OldFormIsConvertedInItsOwnForm)
{
    std::string old(OLD_ACCOUNT_TABLE_SIZE, '\0');
    // In the old form the passwords start at byte 400, after 20 names of 20 bytes. Slot 3
    // therefore has its name at 60 and its password at 460.
    old.replace(20 * 3, 4, "carl");
    old.replace(400 + 20 * 3, 11, "hunter-two!");
    WriteAll(dat, old);
    login.LoadAccounts();
    EXPECT_EQ(login.LastLoad().form, AccountFileForm::Old);
    EXPECT_EQ(fs::file_size(dat), OLD_ACCOUNT_TABLE_SIZE);
    ExpectNoneOnDisk({"hunter"});
    EXPECT_EQ(login.CheckAccount("carl", "hunter-two!"), 1);
    EXPECT_EQ(login.CurrentUser(), 3);
}

TEST_F(ClearFiles, NewPasswordsFromTheEditorAreHashedBeforeTheyAreWritten)
{
    login.LoadAccounts();
    AccountTable copy = login.Accounts();   // the editor's copy: marks, no secrets
    EXPECT_TRUE(copy.PasswordHashed(1));
    copy.SetPassword(1, "changed-Pw1");
    copy.SetName(2, "eve");
    copy.SetPassword(2, "eve-pass");
    login.SetAccounts(copy);
    EXPECT_TRUE(login.Accounts().PasswordHashed(2));
    ASSERT_EQ(login.SaveAccounts(), 1);
    ExpectNoneOnDisk({"changed-Pw1", "eve-pass"});

    // A second login object knows just what is on the disk, so these checks prove that the hashes
    // were saved and not merely held in memory.
    CLogin again(profile);
    again.SetDataFolder(env.DataDir().string());
    again.LoadAccounts();
    EXPECT_EQ(again.CheckAccount("kandrilowa", "kandrilowa"), 0);
    EXPECT_EQ(again.CheckAccount("kandrilowa", "changed-Pw1"), 1);
    EXPECT_EQ(again.CheckAccount("plome", "plome"), 1);   // untouched marks keep their hashes
    EXPECT_EQ(again.CheckAccount("eve", "eve-pass"), 1);
    EXPECT_EQ(again.CurrentUser(), 2);
}

TEST_F(ClearFiles, BrokenHashFileIsKeptAsideAndRebuiltFromItsGoodLines)
{
    login.LoadAccounts();
    std::string text = ReadAll(hashFile);
    // Wrong twice over: 999 is above the last account number, and the rest is no $y$ hash.
    text += "999 garbage\n";
    WriteAll(hashFile, text);
    login.LoadAccounts();
    EXPECT_EQ(login.CheckAccount("kandrilowa", "kandrilowa"), 1);
    bool kept = false;
    for (const auto& e : fs::directory_iterator(env.DataDir()))
        kept |= e.path().filename().string().rfind("Login.hash.kept-", 0) == 0;
    EXPECT_TRUE(kept);
    EXPECT_EQ(ReadAll(hashFile).find("garbage"), std::string::npos);
}

TEST_F(ClearFiles, MarkWithoutAHashNeverLogsIn)
{
    login.LoadAccounts();
    // Login.dat keeps its marks, so the accounts still exist but have nothing to compare a
    // password with.
    fs::remove(hashFile);
    login.LoadAccounts();
    EXPECT_EQ(login.CheckAccount("plome", "plome"), 0);
    EXPECT_EQ(login.CheckAccount("plome", std::string("\x01")), 0);   // the mark is no password
}
