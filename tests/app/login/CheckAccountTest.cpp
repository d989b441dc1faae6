// The credential check as a table: exact bytes only, the 17-byte cut of what is typed,
// accounts that can never log in, and the lowest index among duplicates.

#include "server/app/login/CLogin.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Runs typed name and password pairs through one shared CLogin and checks both the return value
// and the current user. The suite builds the account table once, then each row sets the current
// user to 11, calls CheckAccount and reads the user back. A match must replace 11 with the
// account's index; a refusal must leave it alone. Rows can share the login because the table stays
// as built and the current user is set afresh each time.
struct CheckCase {
    const char* name;
    std::string typedName;
    std::string typedPassword;
    int account;   // -1: refused
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// message instead of the struct's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class CheckAccountTable : public ::testing::TestWithParam<CheckCase> {
protected:
    // Static because GoogleTest makes a new fixture object for every row, while the environment,
    // profile and login are built once for them all.
    static void SetUpTestSuite()
    {
        env = new testsupport::TestEnv;
        profile = new platform::Profile("537Server");
        login = new CLogin(*profile);
        AccountTable t = AccountTable::Defaults({"plome", "plome", "kandrilowa", "kandrilowa"});
        t.SetName(2, "dup");
        t.SetPassword(2, "pw");
        t.SetName(3, "dup");
        t.SetPassword(3, "pw");
        t.SetName(4, "same");
        t.SetPassword(4, "one");
        t.SetName(5, "same");
        t.SetPassword(5, "two");
        t.SetPassword(6, "nameless");          // no name
        t.SetName(7, "nopassword");             // no password
        const std::string long18 = "abcdefghijklmnopqr";   // only an outside file holds one
        // SetName would cut this to 17 bytes, so the 18 bytes are copied straight into the field.
        std::copy(long18.begin(), long18.end(), t.NameField(8).begin());
        t.SetPassword(8, "p8");
        t.SetName(9, "\xA4\xFD\xA4\x70\xA9\xFA");   // 王小明 in CP950
        t.SetPassword(9, "\xB1\x4B\xBD\x58");        // 密碼
        t.SetName(10, "seventeen-chars-x");        // exactly 17
        t.SetPassword(10, "p10");
        login->SetAccounts(t);
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation, as the login was built on the profile.
        delete login;
        delete profile;
        delete env;
    }
    static testsupport::TestEnv* env;
    static platform::Profile* profile;
    static CLogin* login;
};

testsupport::TestEnv* CheckAccountTable::env = nullptr;
platform::Profile* CheckAccountTable::profile = nullptr;
CLogin* CheckAccountTable::login = nullptr;

} // namespace

TEST_P(CheckAccountTable, Case)
{
    const CheckCase c = GetParam();
    // The table above fills accounts 0 to 10, so 11 can't be mistaken for the result of a match.
    login->SetCurrentUser(11);
    const int result = login->CheckAccount(c.typedName, c.typedPassword);
    EXPECT_EQ(result, c.account >= 0 ? 1 : 0);
    EXPECT_EQ(login->CurrentUser(), c.account >= 0 ? c.account : 11);   // unchanged when refused
}

// "same" with "two" gives 5: a wrong password at account 4 must not end the search. An
// 18-character typed name is cut to 17 and so can't equal the 18 stored bytes. The lambda's names
// become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckAccountTable,
    ::testing::Values(CheckCase{"ExactMatch", "kandrilowa", "kandrilowa", 1},
                      CheckCase{"AccountZero", "plome", "plome", 0},
                      CheckCase{"NameInCapitals", "KANDRILOWA", "kandrilowa", -1},
                      CheckCase{"PasswordInCapitals", "plome", "Plome", -1},
                      CheckCase{"TrailingBlankInName", "plome ", "plome", -1},
                      CheckCase{"TrailingBlankInPassword", "plome", "plome ", -1},
                      CheckCase{"LeadingBlank", " plome", "plome", -1},
                      CheckCase{"PrefixOfName", "plom", "plome", -1},
                      CheckCase{"EmptyPasswordTyped", "plome", "", -1},
                      CheckCase{"EmptyNameTyped", "", "nameless", -1},
                      CheckCase{"AccountWithoutPassword", "nopassword", "", -1},
                      CheckCase{"StoredName18Typed18", "abcdefghijklmnopqr", "p8", -1},
                      CheckCase{"StoredName18Typed17", "abcdefghijklmnopq", "p8", -1},
                      CheckCase{"Name17Characters", "seventeen-chars-x", "p10", 10},
                      CheckCase{"Name17TypedWithMore", "seventeen-chars-xyz", "p10", 10},   // the 18th on is not read
                      CheckCase{"DuplicatesLowerIndex", "dup", "pw", 2},
                      CheckCase{"SameNameSecondPassword", "same", "two", 5},
                      CheckCase{"SameNameFirstPassword", "same", "one", 4},
                      CheckCase{"ChineseTyped", "王小明", "密碼", 9},
                      CheckCase{"UnknownName", "nobody", "plome", -1}),
    [](const auto& info) { return std::string(info.param.name); });
