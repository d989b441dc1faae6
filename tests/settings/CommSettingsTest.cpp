// The communication settings: Port to radio, the OK applied to the engine and the profile as
// a table, the folder button's write, and the reopen only under an acknowledged pause.

#include "server/settings/CommSettings.h"
#include "server/settings/SettingsStrings.h"

#include "server/app/AppProfile.h"
#include "tests/settings/SettingsFixture.h"
#include "tests/support/SaveKill.h"
#include "tests/support/ScriptedLink.h"

#include <gtest/gtest.h>

namespace {

// Rig with one polled node, a 500 ms interval and COM1 stored, so an OK without edits keeps the
// port and leaves polling on.
struct CommRig : settingstest::SettingsRig {
    testsupport::ScriptedLink link;
    platform::Profile profile{"537Server"};

    CommRig()
    {
        // At least one polled node is needed; without one, OK stores Poll as 0 even when the box
        // is checked.
        Share().pollNode[1] = 1;
        engine.pollInterval = 500;
        profile.WriteString(SEC_COMM, KEY_PORT, "COM1");
        profile.WriteInt(SEC_COMM, KEY_POLL, 1);
    }
    // Runs the command with `edit` standing for the operator, then OK.
    void Run(std::function<void(CCommSet&)> edit)
    {
        // `edit` is copied into the handler, which runs later, inside OnSerialPortSettings. The
        // cast relies on IDD_COMM_SET being opened with a CCommSet.
        host.dialogs[IDD_COMM_SET] = [edit](DialogLogic& l) {
            auto& c = static_cast<CCommSet&>(l);
            edit(c);
            c.OnOK();
            return true;
        };
        OnSerialPortSettings(engine, profile, link, host);
    }
    static void Choose(CCommSet& c, int choice)
    {
        // Sets the chosen radio and clears all the others, so exactly one is checked, as in a real
        // radio group.
        for (std::size_t i = 0; i < COMM_LINK_RADIOS.size(); ++i)
            c.Controls().SetChecked(COMM_LINK_RADIOS[i], static_cast<int>(i) == choice);
    }
};

// COM1 to COM7 give 0 to 6, SERV gives 8, and anything else counts as a modem name and gives 7.
// Case does not matter. "COM10" checks that a match on the first four characters is not enough.
TEST(CommSettings, PortValueToRadio)
{
    const std::pair<const char*, int> cases[] = {
        {"com3", 2}, {"COM7", 6}, {"SERV", 8}, {"serv", 8}, {"USRobotics 56K", 7}, {"", 7}, {"COM8", 7}, {"COM10", 7},
    };
    for (const auto& [port, choice] : cases) EXPECT_EQ(CommChoiceOfPort(port), choice) << port;
}

struct ApplyCase {
    const char* name;
    std::int32_t interval;      // the engine's before
    int movedTo;                // the slider's move; -1: untouched
    bool anyPolled;
    bool pollChecked;
    std::int32_t intervalAfter;
    const char* polltm;         // written Polltm; "" none
    int pollAfter;
};

// The slider counts in steps of 100 ms: 12 becomes 1200, while 0 becomes 20 and not 0. 8000 would
// be step 80 and is shown as 50; untouched, it has to stay 8000 and not shrink to 5000. Without a
// polled node, Poll is stored as 0 despite the checked box.
TEST(CommSettings, OkAppliesPollingAndInterval)
{
    const ApplyCase cases[] = {
        {"slider at 0", 500, 0, true, true, 20, "20", 1},
        {"8000 untouched", 8000, -1, true, true, 8000, "", 1},
        {"moved to 12", 500, 12, true, false, 1200, "1200", 0},
        {"no polled node", 500, -1, false, true, 500, "", 0},
    };
    for (const auto& c : cases) {
        CommRig r;
        r.engine.pollInterval = c.interval;
        if (!c.anyPolled) r.Share().pollNode[1] = 0;
        r.Share().pollNode[255] = 1;   // the relay address is no polled node
        r.Run([&](CCommSet& s) {
            EXPECT_EQ(s.Controls().Value(IDC_COMM_INTERVAL_SLIDER), std::min(c.interval / 100, 50)) << c.name;
            if (c.movedTo >= 0) s.OnHScroll(c.movedTo);
            s.Controls().SetChecked(IDC_COMM_POLL_CHECK, c.pollChecked);
        });
        EXPECT_EQ(r.engine.pollInterval, c.intervalAfter) << c.name;
        // An empty string means the key was never written, which is expected whenever the slider
        // was not moved.
        EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_POLL_TIME), c.polltm) << c.name;
        EXPECT_EQ(r.profile.GetInt(SEC_COMM, KEY_POLL, -1), c.pollAfter) << c.name;
        EXPECT_EQ(r.engine.pollOn, c.pollAfter == 1) << c.name;
        EXPECT_EQ(r.engine.pausesAsked, 0) << c.name;   // the same port: no pause, no reopen
        EXPECT_EQ(r.log.IndexOf("engine.closeLink"), -1) << c.name;
    }
}

TEST(CommSettings, TheIntervalTextFollowsTheSlider)
{
    testsupport::ScriptedLink link;
    RecordingDialogHost host;
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    // Step 80 is limited to 50, hence "5000ms". Choice 7 is the modem, whose radio is checked here
    // although it is disabled for want of a modem name.
    CCommSet s(link, host, profile, {"", 80, false, "", 7});
    s.OnInitDialog();
    EXPECT_EQ(s.Controls().Text(IDC_COMM_INTERVAL_TEXT), "5000ms");
    EXPECT_FALSE(s.Controls().Enabled(COMM_LINK_RADIOS[COMM_CHOICE_MODEM]));   // no modem
    EXPECT_TRUE(s.Controls().Checked(COMM_LINK_RADIOS[COMM_CHOICE_MODEM]));
    s.OnHScroll(0);
    // The number is padded to four places. The text shows the plain slider value; the minimum of
    // 20 ms is applied at OK.
    EXPECT_EQ(s.Controls().Text(IDC_COMM_INTERVAL_TEXT), "   0ms");
}

TEST(CommSettings, AChangedPortReopensUnderTheAcknowledgedPause)
{
    CommRig r;
    r.engine.modemName = "Hayes Modem";
    r.Run([](CCommSet& s) {
        EXPECT_TRUE(s.Controls().Enabled(COMM_LINK_RADIOS[COMM_CHOICE_MODEM]));
        CommRig::Choose(s, COMM_CHOICE_MODEM);
    });
    // The modem's name itself is stored as the port, in capitals.
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PORT), "HAYES MODEM");
    // The link may be closed only after the pause and resumed only after it is open again, so the
    // full list of calls is compared, order included.
    const std::vector<std::string> order = {"engine.pause", "engine.closeLink", "engine.openLink", "engine.resume"};
    EXPECT_EQ(r.log.calls, order);
    EXPECT_EQ(r.engine.pauses, 0);
    EXPECT_EQ(r.host.modalWaits, 1) << "the window keeps painting while the link thread finishes its pass";
}

// Choice 2 would be COM3. Without the acknowledgement the profile keeps COM1, the link is not
// closed and the operator gets a message.
TEST(CommSettings, AThreadThatNeverAcknowledgesChangesNothing)
{
    CommRig r;
    r.engine.acknowledge = false;
    r.Run([](CCommSet& s) { CommRig::Choose(s, 2); });
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PORT), "COM1");
    EXPECT_EQ(r.log.IndexOf("engine.closeLink"), -1);
    EXPECT_EQ(r.engine.pauses, 0);   // released
    EXPECT_EQ(r.host.MessageIds(), std::vector<int>{IDS_PLAN_NOT_PAUSED});
}

TEST(CommSettings, ThroughAServerWritesTheFolderTheButtonWritesAtOnce)
{
    CommRig r;
    // One answer for each of the two presses of the folder button in this test.
    r.host.nextFileNames = {"/srv/other537", "/srv/other537"};
    // Cancel after choosing a folder: the folder stays written, nothing else applied.
    r.host.dialogs[IDD_COMM_SET] = [](DialogLogic& l) {
        static_cast<CCommSet&>(l).OnServerFolder();
        return false;
    };
    OnSerialPortSettings(r.engine, r.profile, r.link, r.host);
    // The chosen folder is stored with a slash added at the end.
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_SERVER_NAME), "/srv/other537/");
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PORT), "COM1");

    // Puts another value in place, so the second press has to write the folder again for the last
    // check to hold.
    r.profile.WriteString(SEC_COMM, KEY_SERVER_NAME, "/old/");
    r.Run([](CCommSet& s) {
        s.Controls().SetText(IDC_COMM_SERVER_FOLDER, "/typed/");   // read-only: not read back
        EXPECT_EQ(s.Controls().Text(IDC_COMM_SERVER_FOLDER), "/typed/");
        s.OnServerFolder();
        CommRig::Choose(s, COMM_CHOICE_SERVER);
    });
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_PORT), "SERV");
    EXPECT_EQ(r.profile.GetString(SEC_COMM, KEY_SERVER_NAME), "/srv/other537/");
}

// An OK that changes polling, interval, folder and port, killed at each step of its save: the
// profile holds the four old values or the four new ones.
TEST(CommSettings, AnOkKilledAtAnyStepLeavesTheOldValuesOrTheNew)
{
    CommRig r;
    r.profile.WriteInt(SEC_COMM, KEY_POLL_TIME, 500);
    r.profile.WriteString(SEC_COMM, KEY_SERVER_NAME, "/old/");
    const std::string oldFile = settingstest::Slurp(r.profile.Path());
    const CCommSet::Values chosen{"", 12, false, "/srv/other/", COMM_CHOICE_SERVER};
    const auto seen = testsupport::StatesLeftByKills(
        [&] { ApplyCommSettings(chosen, r.engine, r.profile, r.host); },
        [&] {
            return testsupport::SavedState{r.profile.GetString(SEC_COMM, KEY_POLL), r.profile.GetString(SEC_COMM, KEY_POLL_TIME),
                                           r.profile.GetString(SEC_COMM, KEY_SERVER_NAME), r.profile.GetString(SEC_COMM, KEY_PORT)};
        },
        {{"1", "500", "/old/", "COM1"}, {"0", "1200", "/srv/other/", "SERV"}},
        [&] { settingstest::Spit(r.profile.Path(), oldFile); });
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

} // namespace
