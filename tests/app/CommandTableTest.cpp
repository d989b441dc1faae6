// The command table: where each command appears, and the enable rules by level, network form,
// link mode and modem state.

#include "server/app/CommandTable.h"
#include "server/engine/LinkMode.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// These thirteen commands are expected to switch together on the settings threshold. That holds
// only with network form 0 and a serial link, which Level() supplies by default; in other forms
// and link modes some of them have further rules of their own.
const std::vector<int> kSettingsCommands = {ID_SERIAL_PORT,       ID_NETWORK_PLAN,   ID_537E_NODES_ON_318,
                                            ID_318_NODE_ID,       ID_PAUSE_RCU_SCAN, ID_RCU_NODE_SETTINGS,
                                            ID_EDIT_IO_POINTS,    ID_RDB_SETTINGS,   ID_643E_649E_PARAMETERS,
                                            ID_ATTENDANCE_METHOD, ID_IMPORT_MESSAGE_FILE, ID_SAVE_NETWORK_PLAN,
                                            ID_LOAD_NETWORK_PLAN};
// This part of the settings list also depends on the network form: with the level high enough, the
// five are on in form 0 and off in forms 1 to 3.
const std::vector<int> k318Commands = {ID_537E_NODES_ON_318, ID_318_NODE_ID, ID_PAUSE_RCU_SCAN, ID_RCU_NODE_SETTINGS,
                                       ID_EDIT_IO_POINTS};

// Builds a context in which only the level and the form vary. The thresholds, the modem state and
// the login flags keep the defaults of EnableContext, so a test that depends on one of those sets
// it afterwards.
EnableContext Level(int level, int form = 0)
{
    EnableContext c;
    c.level = level;
    c.form = form;
    c.linkMode = LINK_SERIAL;
    return c;
}

} // namespace

// Compares the layouts with the table in both directions. The layouts are folded into one mask of
// places per command, each table row is checked against its mask and struck off, and whatever
// remains is a command that only a layout knows.
TEST(CommandTable, LayoutsAndPlacesAgree)
{
    // A new entry starts at 0 and each layout ORs in its own bit, so a command on both a menu and
    // the toolbar ends with both bits set.
    std::map<int, unsigned> seen;
    // Indexed by the popup number of a layout, so the order here has to follow that numbering.
    const unsigned menuPlace[] = {PLACE_FILE_MENU, PLACE_SETTINGS_MENU, PLACE_VIEW_MENU, PLACE_HELP_MENU};
    for (const auto& m : MainMenuLayout())
        for (int id : m.items)
            if (id) seen[id] |= menuPlace[m.popup];
    for (int id : TrayMenuLayout())
        if (id) seen[id] |= PLACE_TRAY_MENU;
    for (int id : ToolbarLayout())
        if (id) seen[id] |= PLACE_TOOLBAR;
    for (const auto& c : CommandTable()) {
        SCOPED_TRACE(c.name);
        // For a command in no layout, the lookup creates an entry of 0, so its row must declare no
        // places. The erase below removes that entry again and keeps it out of the leftovers.
        EXPECT_EQ(seen[c.id], c.places);
        seen.erase(c.id);
    }
    for (const auto& [id, places] : seen) ADD_FAILURE() << "layout names " << id << " which the table lacks";
    EXPECT_EQ(ToolbarLayout().size(), 20u);
    // The File menu: the plan files, a separator, Exit.
    EXPECT_EQ(MainMenuLayout()[0].items[0], ID_SAVE_NETWORK_PLAN);
    EXPECT_EQ(MainMenuLayout()[0].items[2], 0);
}

// Level 9 lies between the default thresholds: enough for the connection view, too low for the
// settings and the operation rights. Form 0 is used so that the network form cannot be what turns
// the settings commands off.
TEST(CommandTable, LevelNineWithTheDefaultThresholds)
{
    const EnableContext c = Level(9, 0);
    EXPECT_TRUE(CommandEnabled(ID_CONNECTION_VIEW, c));
    for (int id : kSettingsCommands) EXPECT_FALSE(CommandEnabled(id, c)) << id;
    EXPECT_FALSE(CommandEnabled(ID_316_PARAMETERS, c));
    EXPECT_FALSE(CommandEnabled(ID_OPERATION_RIGHTS, c));
    EXPECT_TRUE(CommandEnabled(ID_LOGIN_AGAIN, c));
    EXPECT_TRUE(CommandEnabled(ID_APP_ABOUT, c));
    EXPECT_TRUE(CommandEnabled(ID_SYNC_CLOCKS, c));
}

TEST(CommandTable, LevelsAgainstThresholds)
{
    struct Case {
        int level;
        std::uint8_t view, settings, rights;
        bool viewOn, settingsOn, rightsOn;
    };
    // A level equal to its threshold is enough: 10 against 10 turns the settings on, 10 against 11
    // does not. Level -1 fails even against a threshold of 0, so the comparison has to be signed.
    for (const Case c : {Case{10, 0, 10, 20, true, true, false}, Case{20, 0, 10, 20, true, true, true},
                         Case{10, 0, 11, 20, true, false, false}, Case{0, 0, 0, 0, true, true, true},
                         Case{63, 64, 64, 64, false, false, false}, Case{-1, 0, 0, 0, false, false, false}}) {
        SCOPED_TRACE(c.level);
        EnableContext ctx = Level(c.level, 0);
        ctx.access[ACCESS_CONNECTION_VIEW] = c.view;
        ctx.access[ACCESS_SETTINGS] = c.settings;
        ctx.access[ACCESS_RIGHTS] = c.rights;
        EXPECT_EQ(CommandEnabled(ID_CONNECTION_VIEW, ctx), c.viewOn);
        for (int id : kSettingsCommands) EXPECT_EQ(CommandEnabled(id, ctx), c.settingsOn) << id;
        EXPECT_EQ(CommandEnabled(ID_OPERATION_RIGHTS, ctx), c.rightsOn);
    }
}

TEST(CommandTable, NetworkForms)
{
    for (int form : {0, 1, 2, 3}) {
        SCOPED_TRACE(form);
        // Level 63 passes the default settings threshold, which leaves the form as the only reason
        // for a command to be off.
        const EnableContext c = Level(63, form);
        for (int id : k318Commands) EXPECT_EQ(CommandEnabled(id, c), form == 0) << id;
        EXPECT_EQ(CommandEnabled(ID_316_PARAMETERS, c), form != 1);
        EXPECT_EQ(CommandEnabled(ID_RDB_SETTINGS, c), form == 0 || form == 1);
        EXPECT_EQ(CommandEnabled(ID_643E_649E_PARAMETERS, c), form == 0 || form == 1);
        // These follow the level only.
        EXPECT_TRUE(CommandEnabled(ID_SERIAL_PORT, c));
        EXPECT_TRUE(CommandEnabled(ID_NETWORK_PLAN, c));
    }
}

TEST(CommandTable, LinkModesAndModemStates)
{
    // The rdb column serves two commands, ID_RDB_SETTINGS and ID_643E_649E_PARAMETERS, which must
    // agree in every row. A modem in the middle of a call is neither closed nor connected; there
    // only hanging up is possible.
    struct Case {
        const char* name;
        std::int32_t mode;
        bool closed;
        bool connected;
        bool dial, hangUp, loadPlan, rdb;
    };
    const std::vector<Case> cases = {
        {"serial", LINK_SERIAL, true, false, false, false, true, true},
        {"modem before any call", LINK_MODEM, true, false, true, false, true, false},
        {"modem calling", LINK_MODEM, false, false, false, true, false, false},
        {"modem connected", LINK_MODEM, false, true, false, true, false, true},
        {"tcp/ip only", LINK_TCPIP_ONLY, true, false, false, false, false, true},
        {"via server", LINK_VIA_SERVER, true, false, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Form 1 allows both commands of the rdb column, so a false there comes from the link mode
        // or the modem state.
        EnableContext ctx = Level(63, 1);
        ctx.linkMode = c.mode;
        ctx.modemClosed = c.closed;
        ctx.modemConnected = c.connected;
        EXPECT_EQ(CommandEnabled(ID_DIAL, ctx), c.dial);
        EXPECT_EQ(CommandEnabled(ID_HANG_UP, ctx), c.hangUp);
        EXPECT_EQ(CommandEnabled(ID_LOAD_NETWORK_PLAN, ctx), c.loadPlan);
        EXPECT_EQ(CommandEnabled(ID_RDB_SETTINGS, ctx), c.rdb);
        EXPECT_EQ(CommandEnabled(ID_643E_649E_PARAMETERS, ctx), c.rdb);
    }
}

TEST(CommandTable, SessionRulesAndCommandsWithoutHandlers)
{
    EnableContext c = Level(0);
    EXPECT_TRUE(CommandEnabled(ID_APP_EXIT, c));
    EXPECT_FALSE(CommandEnabled(ID_CHANGE_PASSWORD, c));   // nobody logged in: no account editing
    // Both login flags change together, and the two commands swap: Exit goes off and the password
    // change comes on, although the level is still 0.
    c.loggedIn = true;
    c.operatorLoggedIn = true;
    EXPECT_FALSE(CommandEnabled(ID_APP_EXIT, c));
    EXPECT_TRUE(CommandEnabled(ID_CHANGE_PASSWORD, c));
    EXPECT_FALSE(CommandEnabled(ID_LT300, c));
    EXPECT_FALSE(CommandEnabled(ID_BACKUP_RECORDS, c));
    EXPECT_TRUE(CommandEnabled(ID_CALL_TIME, c));
    // A number that is no command must simply come back as disabled.
    EXPECT_FALSE(CommandEnabled(12345, c));
}
