// The account editor and the rights dialog: the name rule as a table, the level-63 rule held
// by the logic, passwords never shown and kept unless typed, Login.dat and the rights file
// byte for byte, the rights checked again at the opening, and failed saves reported.

#include "server/settings/AccountCommands.h"
#include "server/settings/CAccess.h"
#include "server/settings/CPassword.h"
#include "server/settings/SettingsStrings.h"

#include "tests/settings/SettingsFixture.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using settingstest::Slurp;

// Rig for the tests that go through OnChangePassword: a CLogin with the default accounts in a data
// folder of its own, and a scripted dialog host in place of the operator.
struct AccountsRig : settingstest::SettingsRig {
    testsupport::ScriptedLink link;
    platform::Profile profile{"537Server"};
    CLogin login{profile};

    AccountsRig()
    {
        // The folder has to be set before LoadAccounts. Tests read Login.dat right after
        // construction as their starting point.
        login.SetDataFolder(env.DataDir().string());
        login.LoadAccounts();   // the default table: plome (0, level 0), kandrilowa (1, level 63)
    }
    // Sets the session directly, without a password check.
    void LogIn(std::int32_t user)
    {
        login.SetCurrentUser(user);
        login.SetLoggedIn(true);
    }
    // The editor's answer: `edit` on the opened logic, then OK as the dialog's button does.
    void Answer(std::function<void(CPassword&)> edit)
    {
        // `edit` is captured by value because the handler runs later, inside OnChangePassword. The
        // cast relies on IDD_PASSWORD being opened with a CPassword. Returning OnOK's result means
        // that a refused OK does not count as accepted.
        host.dialogs[IDD_PASSWORD] = [edit](DialogLogic& l) {
            auto& p = static_cast<CPassword&>(l);
            edit(p);
            return p.OnOK();
        };
    }
};

struct NameCase {
    const char* typed;
    bool stored;
};

TEST(CPasswordNames, APrefixOfAnotherAccountsNameIsRefused)
{
    AccountTable t = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
    t.SetName(25, "door");
    t.SetName(3, "gate");
    const NameCase cases[] = {
        {"doorman", false}, {"door", false}, {"doo", true}, {"gate", true},   // its own name
        {"", true},         {"plomex", false}, {"plom", true},
    };
    for (const auto& c : cases) {
        testsupport::ScriptedLink link;
        RecordingDialogHost host;
        CPassword p(link, host, t, 3);
        p.OnInitDialog();
        p.Controls().SetText(IDC_NAME_EDIT, c.typed);
        EXPECT_EQ(p.StoreAccount(), c.stored ? 1 : 0) << c.typed;
        using Shown = std::vector<RecordingDialogHost::Message>;
        const Shown refused{{IDS_USER_NAME_EXISTS, {}, MessageIcon::Error}};   // the stop icon
        EXPECT_EQ(host.messages, c.stored ? Shown{} : refused) << c.typed;
        EXPECT_EQ(p.Accounts().Name(3), c.stored ? std::string_view(c.typed) : "gate") << c.typed;
    }
}

TEST(CPassword, BelowLevel63OnlyTheOwnNameAndPasswordChange)
{
    AccountTable t = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    CPassword p(link, host, t, 0);   // nobody logged in: account 0, level 0
    p.OnInitDialog();
    EXPECT_FALSE(p.Controls().Enabled(IDC_ACCOUNT_COMBO));
    EXPECT_FALSE(p.Controls().Enabled(IDC_LEVEL_COMBO));
    // Accounts run from 0 to 119 and levels from 0 to 63.
    EXPECT_EQ(p.Controls().Items(IDC_ACCOUNT_COMBO).back(), "119");
    EXPECT_EQ(p.Controls().Items(IDC_LEVEL_COMBO).back(), "63");
    EXPECT_EQ(p.Controls().Text(IDC_NAME_EDIT), "plome");
    EXPECT_EQ(p.Controls().Text(IDC_PASSWORD_EDIT), "");   // never shown

    // The disabled combos are not the only guard.
    p.Controls().SetValue(IDC_LEVEL_COMBO, 63);
    // Does what a disabled combo would prevent. OnSelchangeAccount has to refuse the switch and
    // set the combo back to 0.
    p.Controls().SetValue(IDC_ACCOUNT_COMBO, 1);
    p.OnSelchangeAccount();
    EXPECT_EQ(p.Selected(), 0);
    EXPECT_EQ(p.Controls().Value(IDC_ACCOUNT_COMBO), 0);
    // Set once more, because the refused switch may have reloaded the fields. OnOK then really
    // meets a 63 and has to ignore it.
    p.Controls().SetValue(IDC_LEVEL_COMBO, 63);
    p.Controls().SetText(IDC_NAME_EDIT, "operator");
    ASSERT_TRUE(p.OnOK());
    EXPECT_EQ(p.Accounts().Level(0), 0);
    EXPECT_EQ(p.Accounts().Name(0), "operator");
    EXPECT_EQ(p.Accounts().Name(1), "kandrilowa");
}

// A switch first stores the account being left, so an invalid name there blocks the switch.
TEST(CPassword, Level63SwitchesAccountsARefusedSwitchStaysAndDropsTheTyping)
{
    AccountTable t = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
    t.SetLevel(4, 70);   // outside the list: no selection, kept
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    CPassword p(link, host, t, 1);
    p.OnInitDialog();
    EXPECT_TRUE(p.Controls().Enabled(IDC_ACCOUNT_COMBO));
    EXPECT_EQ(p.Controls().Value(IDC_LEVEL_COMBO), 63);

    // The name clashes with "plome", so the switch to 4 fails: account 1 stays selected, the combo
    // returns to 1 and the stored name replaces the typed one.
    p.Controls().SetText(IDC_NAME_EDIT, "plomeroy");   // begins with account 0's name
    p.Controls().SetValue(IDC_ACCOUNT_COMBO, 4);
    p.OnSelchangeAccount();
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_USER_NAME_EXISTS});
    EXPECT_EQ(p.Selected(), 1);
    EXPECT_EQ(p.Controls().Value(IDC_ACCOUNT_COMBO), 1);
    EXPECT_EQ(p.Controls().Text(IDC_NAME_EDIT), "kandrilowa");

    // The same switch now succeeds, because the refusal put account 1's own name back into the
    // edit.
    p.Controls().SetValue(IDC_ACCOUNT_COMBO, 4);
    p.OnSelchangeAccount();
    EXPECT_EQ(p.Selected(), 4);
    EXPECT_EQ(p.Controls().Value(IDC_LEVEL_COMBO), -1);
    p.Controls().SetText(IDC_NAME_EDIT, "guard");
    ASSERT_TRUE(p.OnOK());
    // Level 70 has no entry, so the combo stands at -1. OK must take that as "unchanged" and not
    // write -1 over the level.
    EXPECT_EQ(p.Accounts().Level(4), 70);
    EXPECT_EQ(p.Accounts().Name(4), "guard");
}

TEST(CPassword, TextIsCp950CutAt17BytesWithoutSplittingACharacter)
{
    AccountTable t = AccountTable::Defaults({"plome", "pw0", "kandrilowa", "pw1"});
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    CPassword p(link, host, t, 1);
    p.OnInitDialog();
    p.Controls().SetText(IDC_NAME_EDIT, "管理員管理員管理員");   // 18 CP950 bytes
    ASSERT_TRUE(p.OnOK());
    // Nine characters of two bytes make 18. A cut at 17 would leave half a character, so the name
    // ends after 16 bytes, or eight characters.
    EXPECT_EQ(p.Accounts().Name(1), "\xBA\xDE\xB2\x7A\xAD\xFB\xBA\xDE\xB2\x7A\xAD\xFB\xBA\xDE\xB2\x7A");
    for (const char* bad : {"\xF0\x9F\x98\x80", "a\x01"}) {   // no CP950 form; a control character
        p.Controls().SetText(IDC_PASSWORD_EDIT, bad);
        EXPECT_FALSE(p.OnOK());
    }
    // One message for each refused OK; the name that had to be cut raised none.
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_TEXT_NOT_CP950, IDS_TEXT_NOT_CP950}));
}

// Compares the whole file, so a byte changed outside the edited records fails too.
TEST(ChangePassword, LoginDatAfterAnEditAndTheKeptPasswordStillVerifies)
{
    AccountsRig r;
    r.LogIn(1);
    const std::string before = Slurp(r.env.DataDir() / "Login.dat");
    r.Answer([](CPassword& p) {
        p.Controls().SetText(IDC_NAME_EDIT, "kandri");   // password edit left empty
        p.Controls().SetValue(IDC_ACCOUNT_COMBO, 5);
        // Takes "kandri" into the copy before account 5 is loaded, so a single OK saves both
        // accounts.
        p.OnSelchangeAccount();
        p.Controls().SetText(IDC_NAME_EDIT, "night");
        p.Controls().SetText(IDC_PASSWORD_EDIT, "owl");
        p.Controls().SetValue(IDC_LEVEL_COMBO, 12);
    });
    OnChangePassword(r.login, r.link, r.host);
    EXPECT_TRUE(r.host.messages.empty());

    // Layout by the offsets used here: names of 20 bytes from 0, password fields of 20 bytes from
    // 2400, levels of 4 bytes from 4800. Account 5 is therefore at 100, 2500 and 4820.
    std::string golden = before;
    golden.replace(20, 20, std::string("kandri\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));   // "kandrilowa" cut by the zero
    // "kandri" and its zero cover the first 7 bytes of "kandrilowa", so "owa" is left at offset
    // 27, followed by 10 zeros up to the end of the 20-byte field.
    golden.replace(20 + 7, 13, std::string("owa\0\0\0\0\0\0\0\0\0\0", 13));            // bytes after the zero kept
    golden.replace(100, 6, std::string("night\0", 6));
    golden.replace(2400 + 100, 1, "\x01");                                          // the mark, no secret
    // Level 12 as a 32-bit number, low byte first.
    golden.replace(4800 + 20, 4, std::string("\x0C\0\0\0", 4));
    EXPECT_EQ(Slurp(r.env.DataDir() / "Login.dat"), golden);
    EXPECT_EQ(Slurp(r.env.DataDir() / "Login.dat").find("owl"), std::string::npos);

    // A second CLogin on the same profile and folder, so the checks rest on what was saved and not
    // on memory. Account 1 keeps its old password under the new name, because its password edit
    // was left empty.
    CLogin again(r.profile);
    again.SetDataFolder(r.env.DataDir().string());
    again.LoadAccounts();
    EXPECT_EQ(again.CheckAccount("kandri", "kandrilowa"), 1);
    EXPECT_EQ(again.CheckAccount("night", "owl"), 1);
}

// Without a login the command shows IDS_NO_RIGHT and opens no dialog. With one, Cancel throws away
// even edits that a switch had already taken over.
TEST(ChangePassword, CancelDropsSwitchedAwayEditsNobodyLoggedInOpensNothing)
{
    AccountsRig r;
    const std::string before = Slurp(r.env.DataDir() / "Login.dat");
    OnChangePassword(r.login, r.link, r.host);
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_NO_RIGHT});
    EXPECT_TRUE(r.host.dialogsRun.empty());

    r.LogIn(1);
    r.host.dialogs[IDD_PASSWORD] = [](DialogLogic& l) {
        auto& p = static_cast<CPassword&>(l);
        p.Controls().SetText(IDC_NAME_EDIT, "changed");
        p.Controls().SetValue(IDC_ACCOUNT_COMBO, 0);
        p.OnSelchangeAccount();   // taken into the copy
        return false;             // then Cancel
    };
    OnChangePassword(r.login, r.link, r.host);
    EXPECT_EQ(r.login.Accounts().Name(1), "kandrilowa");
    EXPECT_EQ(Slurp(r.env.DataDir() / "Login.dat"), before);
}

TEST(ChangePassword, AFailedSaveIsReportedAndTheEditStaysInForce)
{
    AccountsRig r;
    r.LogIn(1);
    r.Answer([](CPassword& p) { p.Controls().SetText(IDC_PASSWORD_EDIT, "newpw"); });
    // Puts a plain file where the data folder was, so nothing can be created below that path.
    // Unlike removed permissions, this also stops a test run as root.
    std::filesystem::remove_all(r.env.DataDir());
    std::filesystem::path blocker = r.env.DataDir();
    settingstest::Spit(blocker, "not a folder");
    OnChangePassword(r.login, r.link, r.host);
    ASSERT_EQ(r.host.MessageIds(), std::vector<int>{IDS_CANNOT_WRITE_FILE});
    // The new password is valid in the running program, although the save failed.
    EXPECT_EQ(r.login.CheckAccount("kandrilowa", "newpw"), 1);
}

struct RightsCase {
    std::int32_t level;
    std::uint8_t threshold;
    bool opens;
};

// The comparison is inclusive: level 10 opens at threshold 10 and 9 does not. Threshold 0 lets
// level 0 in.
TEST(OperationRights, TheRightsLevelIsCheckedAgainAtTheOpening)
{
    const RightsCase cases[] = {{9, 10, false}, {10, 10, true}, {11, 10, true}, {0, 0, true}};
    for (const auto& c : cases) {
        testsupport::TestEnv env;
        testsupport::ScriptedLink link;
        RecordingDialogHost host;
        AccessLevels levels = DefaultAccessLevels();
        levels[ACCESS_RIGHTS] = c.threshold;
        OnOperationRights(c.level, levels, [](const AccessLevels&) {}, env.DataDir() / "Access.dat", link, host);
        EXPECT_EQ(host.dialogsRun.size(), c.opens ? 1u : 0u) << c.level;
        EXPECT_EQ(host.MessageIds(), c.opens ? std::vector<int>{} : std::vector<int>{IDS_NO_RIGHT}) << c.level;
    }
}

// Apart from the first three, each byte is its index plus 100, so a shifted or exchanged byte
// would show. Just two levels are edited; the rest of the file has to equal the input, including
// bytes whose value no combo can show.
TEST(OperationRights, TheRightsFileAfterOkCarriesBytes3To79)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    AccessLevels levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint8_t>(i + 100);
    levels[0] = 0;
    levels[1] = 200;   // above 63: the combo shows none and the byte is kept
    levels[2] = 20;
    host.dialogs[IDD_ACCESS] = [](DialogLogic& l) {
        auto& a = static_cast<CAccess&>(l);
        EXPECT_EQ(a.Controls().Value(IDC_RIGHTS_LEVEL), 20);
        EXPECT_EQ(a.Controls().Value(IDC_SETTINGS_LEVEL), -1);
        a.Controls().SetValue(IDC_RIGHTS_LEVEL, 21);
        a.Controls().SetValue(IDC_CONNECTION_VIEW_LEVEL, 63);
        a.OnOK();
        return true;
    };
    AccessLevels inForce{};
    const auto file = env.DataDir() / "Access.dat";
    OnOperationRights(63, levels, [&](const AccessLevels& a) { inForce = a; }, file, link, host);
    // Built from the input with the two edits applied: byte 0 from the connection view combo, byte
    // 2 from the rights combo. Byte 1 keeps its 200, although its combo showed -1.
    std::string golden(reinterpret_cast<const char*>(levels.data()), levels.size());
    golden[0] = 63;
    golden[2] = 21;
    EXPECT_EQ(Slurp(file), golden);
    // The callback receives the same bytes as the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inForce.data()), inForce.size()), golden);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Read and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(host.messages.empty());

    bool applied = false;
    // The empty path makes the save fail. The dialog handler from above runs again and expects the
    // rights level 20, so the first call must have left the caller's `levels` unchanged.
    OnOperationRights(63, levels, [&](const AccessLevels&) { applied = true; }, "", link, host);
    EXPECT_TRUE(applied);   // in force although it could not be saved
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_CANNOT_WRITE_FILE});
}

} // namespace
