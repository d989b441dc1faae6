#include "server/app/CommandTable.h"

#include "protocol/NetworkForm.h"
#include "server/engine/LinkMode.h"

#include <algorithm>
#include <array>

namespace {

// One-letter forms of the place flags keep the table's rows short; a command in several places
// combines them with |.
constexpr unsigned S = PLACE_SETTINGS_MENU;
constexpr unsigned T = PLACE_TOOLBAR;
constexpr unsigned H = PLACE_HELP_MENU;
constexpr unsigned R = PLACE_TRAY_MENU;

using A = CommandAction;
using E = EnableRule;

// ID_ATTENDANCE_METHOD (its dialog sets the child program the start-up runs) and
// ID_IMPORT_MESSAGE_FILE (it writes the message and attendance files) change settings and
// records, so they need the settings level like every other settings command; the plan
// files sit in the File menu (so that they can be reached at all) and need the settings
// level too: a load replaces what the network plan dialog edits, and a save could otherwise
// be pointed at any file by anyone; the network-reader editor (ID_316_PARAMETERS) has its
// place in the Settings menu after the 318 commands, for the same reason; ID_CHANGE_PASSWORD
// needs an operator who logged in, so nobody at the idle window can rewrite the accounts.
constexpr std::array<CommandInfo, 33> kCommands = {{
    {ID_SERIAL_PORT, "ID_SERIAL_PORT", S | T, E::SettingsLevel, A::Dialog},
    {ID_NETWORK_PLAN, "ID_NETWORK_PLAN", S | T, E::SettingsLevel, A::Dialog},
    {ID_537E_NODES_ON_318, "ID_537E_NODES_ON_318", S | T, E::Form0Settings, A::Dialog},
    {ID_318_NODE_ID, "ID_318_NODE_ID", S | T, E::Form0Settings, A::ChannelList},
    {ID_PAUSE_RCU_SCAN, "ID_PAUSE_RCU_SCAN", S | T, E::Form0Settings, A::ChannelList},
    {ID_RCU_NODE_SETTINGS, "ID_RCU_NODE_SETTINGS", S | T, E::Form0Settings, A::ChannelList},
    {ID_EDIT_IO_POINTS, "ID_EDIT_IO_POINTS", S | T, E::Form0Settings, A::ChannelList},
    {ID_RDB_SETTINGS, "ID_RDB_SETTINGS", S | T, E::RdbSettings, A::Dialog},
    {ID_LOGIN_AGAIN, "ID_LOGIN_AGAIN", H | T, E::Always, A::LoginAgain},
    {ID_CHANGE_PASSWORD, "ID_CHANGE_PASSWORD", H, E::OperatorLoggedIn, A::Dialog},
    {ID_316_PARAMETERS, "ID_316_PARAMETERS", S, E::Not316Form1Settings, A::Dialog},
    {ID_CONNECTION_VIEW, "ID_CONNECTION_VIEW", R | T, E::ConnectionViewLevel, A::Dialog},
    {ID_CALL_TIME, "ID_CALL_TIME", PLACE_NONE, E::Always, A::None},
    {ID_OPERATION_RIGHTS, "ID_OPERATION_RIGHTS", H, E::RightsLevel, A::Dialog},
    {ID_DIAL, "ID_DIAL", T, E::ModemIdle, A::Dial},
    {ID_HANG_UP, "ID_HANG_UP", T, E::ModemBusy, A::HangUp},
    {ID_SAVE_NETWORK_PLAN, "ID_SAVE_NETWORK_PLAN", PLACE_FILE_MENU, E::SettingsLevel, A::Dialog},
    {ID_LOAD_NETWORK_PLAN, "ID_LOAD_NETWORK_PLAN", PLACE_FILE_MENU, E::LoadPlanSettings, A::Dialog},
    {ID_ATTENDANCE_METHOD, "ID_ATTENDANCE_METHOD", S, E::SettingsLevel, A::Dialog},
    {ID_643E_649E_PARAMETERS, "ID_643E_649E_PARAMETERS", T, E::RdbSettings, A::Dialog},
    {ID_IMPORT_MESSAGE_FILE, "ID_IMPORT_MESSAGE_FILE", S, E::SettingsLevel, A::Dialog},
    {ID_BACKUP_RECORDS, "ID_BACKUP_RECORDS", PLACE_NONE, E::Never, A::None},
    {ID_SYNC_CLOCKS, "ID_SYNC_CLOCKS", T, E::Always, A::SyncClocks},
    {ID_LT300, "ID_LT300", T, E::Never, A::None},
    {ID_FILE_NEW, "ID_FILE_NEW", PLACE_NONE, E::Framework, A::None},
    {ID_FILE_OPEN, "ID_FILE_OPEN", PLACE_NONE, E::Framework, A::None},
    {ID_FILE_SAVE, "ID_FILE_SAVE", PLACE_NONE, E::Framework, A::None},
    {ID_FILE_PRINT, "ID_FILE_PRINT", PLACE_NONE, E::Framework, A::None},
    {ID_APP_ABOUT, "ID_APP_ABOUT", H | R | T, E::Always, A::About},
    {ID_APP_EXIT, "ID_APP_EXIT", PLACE_FILE_MENU | R, E::NobodyLoggedIn, A::Exit},
    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", PLACE_VIEW_MENU, E::Framework, A::ToggleToolbar},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", PLACE_VIEW_MENU, E::Framework, A::ToggleStatusBar},
    {ID_TRAY_RESTORE, "ID_TRAY_RESTORE", R, E::Always, A::TrayRestore},
}};

constexpr std::array<int, 4> kFileMenu = {ID_SAVE_NETWORK_PLAN, ID_LOAD_NETWORK_PLAN, 0, ID_APP_EXIT};
constexpr std::array<int, 11> kSettingsMenu = {
    ID_SERIAL_PORT,       ID_NETWORK_PLAN,   ID_537E_NODES_ON_318, ID_318_NODE_ID,  ID_PAUSE_RCU_SCAN,
    ID_RCU_NODE_SETTINGS, ID_EDIT_IO_POINTS, ID_316_PARAMETERS,    ID_RDB_SETTINGS, ID_ATTENDANCE_METHOD,
    ID_IMPORT_MESSAGE_FILE};
constexpr std::array<int, 2> kViewMenu = {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR};
constexpr std::array<int, 4> kHelpMenu = {ID_APP_ABOUT, ID_LOGIN_AGAIN, ID_CHANGE_PASSWORD, ID_OPERATION_RIGHTS};
// Numbers the four menus from 0 in the order file, settings, view, help. Their lists differ in
// length: 4, 10, 2 and 4 entries.
constexpr std::array<MenuLayout, 4> kMainMenu = {{
    {0, kFileMenu},
    {1, kSettingsMenu},
    {2, kViewMenu},
    {3, kHelpMenu},
}};
constexpr std::array<int, 6> kTrayMenu = {ID_APP_ABOUT, 0, ID_TRAY_RESTORE, ID_CONNECTION_VIEW, 0, ID_APP_EXIT};
// Sixteen commands and four dividers. The same sixteen carry T in the table, so a button added or
// taken away here belongs in its row too.
constexpr std::array<int, 20> kToolbar = {
    ID_SERIAL_PORT, ID_NETWORK_PLAN,      ID_537E_NODES_ON_318, ID_CONNECTION_VIEW,      0,
    ID_318_NODE_ID, ID_RCU_NODE_SETTINGS, ID_RDB_SETTINGS,      ID_643E_649E_PARAMETERS, 0,
    ID_DIAL,        ID_HANG_UP,           0,                    ID_PAUSE_RCU_SCAN,       ID_EDIT_IO_POINTS,
    0,              ID_LOGIN_AGAIN,       ID_APP_ABOUT,         ID_SYNC_CLOCKS,          ID_LT300};

// Equality passes: threshold 3 admits level 3 but not 2, and threshold 0 admits level 0 but not
// -1.
bool AtLeast(std::int32_t level, std::uint8_t threshold)
{
    // A 32-bit signed level against an unsigned byte: a negative level passes no threshold.
    return static_cast<std::int64_t>(level) >= static_cast<std::int64_t>(threshold);
}

} // namespace

// The span looks at constant data that lives for the whole run, so callers may keep it.
std::span<const CommandInfo> CommandTable()
{
    return kCommands;
}

// The pointer leads into the constant table and stays valid; an id without a row, such as the
// layouts' 0, gives nullptr.
const CommandInfo* FindCommand(int id)
{
    const auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const CommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

bool RuleAllows(EnableRule rule, const EnableContext& c)
{
    // Worked out once before the switch, because several rules combine these two facts with
    // others.
    const bool settings = AtLeast(c.level, c.access[ACCESS_SETTINGS]);
    const bool modem = c.linkMode == LINK_MODEM;
    switch (rule) {
    case E::Always:
    // Framework commands meet no condition of their own here, whatever the level.
    case E::Framework: return true;
    case E::Never: return false;
    case E::SettingsLevel: return settings;
    case E::Form0Settings: return c.form == NET_FORM_318E && settings;
    // The last term matters on a modem link only: there the modem must be connected, while on
    // other links modemConnected is not considered. Forms 2 and 3 are refused at any level.
    case E::RdbSettings: return c.form != NET_FORM_2 && c.form != NET_FORM_3 && settings && !(modem && !c.modemConnected);
    case E::Not316Form1Settings: return c.form != NET_FORM_5XX_6XXE && settings;
    // Compared with its own threshold, so a level too low for the settings may still open the
    // connection view if that threshold is lower.
    case E::ConnectionViewLevel: return AtLeast(c.level, c.access[ACCESS_CONNECTION_VIEW]);
    case E::RightsLevel: return AtLeast(c.level, c.access[ACCESS_RIGHTS]);
    // This rule and ModemBusy are opposites on a modem link, so exactly one of dial and hang up is
    // enabled there; on other links neither is.
    case E::ModemIdle: return modem && c.modemClosed;
    case E::ModemBusy: return modem && !c.modemClosed;
    // A serial link passes at once and a modem link only while the modem is closed; other link
    // modes are refused.
    case E::LoadPlan: return c.linkMode == LINK_SERIAL || (modem && c.modemClosed);
    // Calls itself once for the link condition and adds the settings level. LoadPlan does not call
    // back, so the recursion ends there.
    case E::LoadPlanSettings: return RuleAllows(E::LoadPlan, c) && settings;
    // The exit command carries this rule, so it stays disabled until the login has ended.
    case E::NobodyLoggedIn: return !c.loggedIn;
    case E::OperatorLoggedIn: return c.operatorLoggedIn;
    }
    // A value without a case of its own is refused rather than allowed.
    return false;
}

bool CommandEnabled(int id, const EnableContext& c)
{
    const CommandInfo* info = FindCommand(id);
    // An unknown id counts as disabled, and the test of info must come first because the rule is
    // read through it.
    return info && RuleAllows(info->rule, c);
}

std::span<const MenuLayout> MainMenuLayout()
{
    return kMainMenu;
}

std::span<const int> TrayMenuLayout()
{
    return kTrayMenu;
}

std::span<const int> ToolbarLayout()
{
    return kToolbar;
}
