// The attendance and system settings: an OK's values into the block, the engine and the
// profile as a table; radio groups without a choice keep the stored value; the two buttons
// write at once and hand the backup values to the engine; Cancel keeps only those writes.

#include "server/settings/CDutyTypeSel.h"

#include "server/app/AppProfile.h"
#include "server/dialogs/ToolStrings.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/SaveKill.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

namespace {

// Opens the dialog through OnAttendanceMethod and checks what OK, Cancel and the two buttons leave
// in the shared block, the engine and the profile. Run stores a callback in the host under the
// dialog's id; when the dialog is shown, the callback edits its controls and calls OnOK if asked
// to. Stored values therefore have to be set before Run and results checked after it, while the
// controls can be reached only inside the callback.
struct DutyRig : settingstest::SettingsRig {
    testsupport::ScriptedLink link;
    platform::Profile profile{"537Server"};

    void Run(std::function<void(CDutyTypeSel&)> edit, bool ok = true)
    {
        // edit and ok are captured by value, since the callback stays in the host's table after
        // Run has returned.
        host.dialogs[IDD_DUTY_TYPE_SEL] = [edit, ok](DialogLogic& l) {
            // The cast holds only while this id opens a CDutyTypeSel.
            auto& d = static_cast<CDutyTypeSel&>(l);
            edit(d);
            if (ok) d.OnOK();
            return ok;
        };
        OnAttendanceMethod(engine, profile, link, host);
    }
};

struct OkCase {
    const char* name;
    std::int32_t method, users;
    int chooseUsers;      // radio index to check; -1: as shown
    int dayChange;        // the picker's minutes
    std::int32_t methodAfter, usersAfter;
};

TEST(DutySettings, OkWritesTheBlockAndKeepsWhatNoRadioShows)
{
    // In the last row radio 1 stands for 10000 and replaces the stored 5000. Its day change is 3 *
    // 60 + 59 = 239 minutes, the same as in the rows above.
    const OkCase cases[] = {
        {"20000 kept", 0, 20000, -1, 239, 0, 20000},
        {"12000 kept", 1, 12000, -1, 239, 1, 12000},
        {"method 2 kept", 2, 5000, -1, 239, 2, 5000},
        {"10000 chosen, 03:59", 0, 5000, 1, 3 * 60 + 59, 0, 10000},
    };
    for (const auto& c : cases) {
        DutyRig r;
        r.Share().dutyMethod = c.method;
        r.Share().dutyUsers = c.users;
        // Starting from 0 makes sure that the 239 read back was written by OK.
        r.Share().dayStart = 0;
        r.Run([&](CDutyTypeSel& d) {
            if (c.users == 20000) {
                EXPECT_TRUE(d.Controls().Checked(DUTY_USERS_RADIOS[3])) << c.name;
            }
            // The fourth radio can show a stored 20000 but stays disabled, so it cannot be newly
            // chosen.
            EXPECT_FALSE(d.Controls().Enabled(DUTY_USERS_RADIOS[3])) << c.name;
            // All four radios are set, so exactly one is left checked.
            if (c.chooseUsers >= 0)
                for (std::size_t i = 0; i < 4; ++i)
                    d.Controls().SetChecked(DUTY_USERS_RADIOS[i], static_cast<int>(i) == c.chooseUsers);
            d.Controls().SetValue(IDC_DUTY_DAY_CHANGE, c.dayChange);
        });
        EXPECT_EQ(r.Share().dutyMethod, c.methodAfter) << c.name;
        EXPECT_EQ(r.Share().dutyUsers, c.usersAfter) << c.name;
        EXPECT_EQ(r.Share().dayStart, c.dayChange) << c.name;
    }
}

TEST(DutySettings, ClockAndBackupAndProgramValuesOnOk)
{
    DutyRig r;
    r.engine.ClockState().syncMinute1 = 600;
    r.engine.ClockState().syncMinute2 = 720;
    r.profile.WriteString(SEC_FILES, KEY_BACKUP_PATH, "/backup/");
    r.profile.WriteString(SEC_SETTINGS, KEY_CHILD_PROCESS, "/opt/vigil/run");
    r.Run([](CDutyTypeSel& d) {
        EXPECT_EQ(d.Controls().Value(IDC_DUTY_SYNC1), 600);
        // Minute 0 is a real value, not an empty one: it has to replace 600 and reach the profile
        // as "0".
        d.Controls().SetValue(IDC_DUTY_SYNC1, 0);
        d.Controls().SetValue(IDC_DUTY_SYNC2, 0);
        d.Controls().SetChecked(IDC_DUTY_CLOCK_CHECK, true);
        d.Controls().SetChecked(IDC_DUTY_BACKUP_CHECK, true);
        d.Controls().SetChecked(IDC_DUTY_CALL_PROCESS, true);
        d.Controls().SetText(IDC_DUTY_CHILD_PARAMETERS, "-q");
    });
    EXPECT_EQ(r.engine.ClockState().syncMinute1.load(), 0);
    EXPECT_EQ(r.engine.ClockState().syncMinute2.load(), 0);
    EXPECT_TRUE(r.engine.ClockState().clockCheck.load());
    EXPECT_EQ(r.profile.GetString(SEC_SETTINGS, KEY_UPDATE_RTC1), "0");
    EXPECT_EQ(r.profile.GetString(SEC_SETTINGS, KEY_UPDATE_RTC2), "0");
    EXPECT_EQ(r.profile.GetInt(SEC_SETTINGS, KEY_TIME_CHECK, -1), 1);
    EXPECT_EQ(r.profile.GetInt(SEC_FILES, KEY_CHECK_BACKUP, -1), 1);
    EXPECT_TRUE(r.engine.backupOn);
    // The folder was never edited here, so the engine gets the one already in the profile.
    EXPECT_EQ(r.engine.backupFolder, "/backup/");
    EXPECT_EQ(r.profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS), "/opt/vigil/run");
    EXPECT_EQ(r.profile.GetInt(SEC_SETTINGS, KEY_CALL_PROCESS, -1), 1);
    EXPECT_EQ(r.profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS_CMD), "-q");
}

TEST(DutySettings, TheButtonsWriteAtOnceCancelKeepsOnlyThat)
{
    DutyRig r;
    r.Share().dutyUsers = 5000;
    r.profile.WriteInt(SEC_FILES, KEY_CHECK_BACKUP, 0);
    const auto cwd = std::filesystem::current_path();
    // The answers are used in order: the first goes to the backup folder button, the second to the
    // child program button.
    r.host.nextFileNames = {"/mnt/second", "bin/vigil"};
    r.Run(
        [](CDutyTypeSel& d) {
            // This choice is made only in the controls, so Cancel drops it and the block keeps
            // 5000.
            d.Controls().SetChecked(DUTY_USERS_RADIOS[2], true);
            d.Controls().SetChecked(DUTY_USERS_RADIOS[0], false);
            d.Controls().SetChecked(IDC_DUTY_BACKUP_CHECK, true);
            d.OnBackupFolder();
            d.OnChildProgram();
        },
        false);
    // The picked folder had no slash at the end; one is added before it is stored.
    EXPECT_EQ(r.profile.GetString(SEC_FILES, KEY_BACKUP_PATH), "/mnt/second/");
    // The box was ticked before the button was pressed, but the button stores only the folder. The
    // tick waits for OK, so backup stays off.
    EXPECT_EQ(r.profile.GetInt(SEC_FILES, KEY_CHECK_BACKUP, -1), 0);
    EXPECT_FALSE(r.engine.backupOn);
    EXPECT_EQ(r.engine.backupFolder, "/mnt/second/");   // the next record goes there
    // The relative bin/vigil is stored as a full path, joined to the current folder.
    EXPECT_EQ(r.profile.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS), (cwd / "bin/vigil").string());
    EXPECT_EQ(r.Share().dutyUsers, 5000);
}

TEST(DutySettings, AnOkTheProfileCannotTakeChangesNothingAndSaysSo)
{
    DutyRig r;
    r.Share().dutyUsers = 5000;
    std::filesystem::remove(r.profile.Path());
    std::filesystem::create_directories(r.profile.Path());   // no file can be read or replaced there
    r.Run([](CDutyTypeSel& d) {
        d.Controls().SetChecked(DUTY_USERS_RADIOS[0], false);
        d.Controls().SetChecked(DUTY_USERS_RADIOS[2], true);
        d.Controls().SetChecked(IDC_DUTY_CLOCK_CHECK, true);
    });
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_CANNOT_WRITE_FILE});
    EXPECT_EQ(r.Share().dutyUsers, 5000);
    EXPECT_FALSE(r.engine.ClockState().clockCheck.load());
}

// An OK killed at each step of its save: the profile holds all the old values of its keys or
// all the new ones, and the block's words follow the profile: old until the profile is new.
TEST(DutySettings, AnOkKilledAtAnyStepLeavesTheOldSettingsOrTheNew)
{
    DutyRig r;
    void* mem = ::mmap(nullptr, sizeof(ShareBlock), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mem, MAP_FAILED);
    ShareBlock* block = new (mem) ShareBlock{};
    r.engine.sharedBlock = block;

    const CDutyTypeSel::Values before{0, 5000, 239, false, 0, 0, false, "/old/", false, "/opt/old", "-a"};
    const CDutyTypeSel::Values after{1, 15000, 60, true, 600, 720, true, "/new/", true, "/opt/new", "-b"};
    ApplyDutySettings(before, r.engine, r.profile);
    const std::string oldFile = settingstest::Slurp(r.profile.Path());
    const ShareBlock oldBlock = *block;
    const auto& p = r.profile;
    const testsupport::SavedState oldKeys = {"0", "0", "0", "0", "/old/", "0", "/opt/old", "-a"};
    const testsupport::SavedState newKeys = {"1", "600", "720", "1", "/new/", "1", "/opt/new", "-b"};
    const testsupport::SavedState oldWords = {"0", "5000", "239"}, newWords = {"1", "15000", "60"};
    auto join = [](testsupport::SavedState a, const testsupport::SavedState& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto seen = testsupport::StatesLeftByKills(
        [&] { ApplyDutySettings(after, r.engine, r.profile); },
        [&] {
            return testsupport::SavedState{
                p.GetString(SEC_SETTINGS, KEY_TIME_CHECK),   p.GetString(SEC_SETTINGS, KEY_UPDATE_RTC1),
                p.GetString(SEC_SETTINGS, KEY_UPDATE_RTC2),  p.GetString(SEC_FILES, KEY_CHECK_BACKUP),
                p.GetString(SEC_FILES, KEY_BACKUP_PATH),     p.GetString(SEC_SETTINGS, KEY_CALL_PROCESS),
                p.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS), p.GetString(SEC_SETTINGS, KEY_CHILD_PROCESS_CMD),
                std::to_string(block->dutyMethod),           std::to_string(block->dutyUsers),
                std::to_string(block->dayStart)};
        },
        {join(oldKeys, oldWords), join(newKeys, oldWords), join(newKeys, newWords)},
        [&] {
            settingstest::Spit(r.profile.Path(), oldFile);
            *block = oldBlock;
        });
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0) << "a kill between the profile and the words";
    r.engine.sharedBlock = nullptr;
    ::munmap(mem, sizeof(ShareBlock));
}

} // namespace
