#pragma once
// The command table of the main frame: every command with its places (menus, toolbar, tray
// menu), the rule that enables it and what its handler does. The frame builds its menu bar,
// toolbar and tray menu from this table and the layouts below, and its update handlers ask
// CommandEnabled. No widgets here: a test drives the rules with a table of contexts.

#include "server/app/AccessLevels.h"
#include "server/app/CommandIds.h"

#include <cstdint>
#include <span>
#include <string_view>

// Where a command appears (bits).
enum CommandPlace : unsigned {
    PLACE_NONE = 0,
    PLACE_FILE_MENU = 1u << 0,
    PLACE_SETTINGS_MENU = 1u << 1,
    PLACE_VIEW_MENU = 1u << 2,
    PLACE_HELP_MENU = 1u << 3,
    PLACE_TOOLBAR = 1u << 4,
    PLACE_TRAY_MENU = 1u << 5,
};

enum class EnableRule {
    Always,
    Never,                 // no handler: shown disabled
    SettingsLevel,         // level >= settings level
    Form0Settings,         // network form 0 and level >= settings level
    RdbSettings,           // form neither 2 nor 3, settings level, and not LINK_MODEM without a call
    Not316Form1Settings,   // form not 1 and level >= settings level
    ConnectionViewLevel,   // level >= connection-view level
    RightsLevel,           // level >= rights level
    ModemIdle,             // LINK_MODEM and the call state text begins "Close"
    ModemBusy,             // LINK_MODEM and it does not
    LoadPlan,              // LINK_SERIAL, or modem idle
    LoadPlanSettings,      // LoadPlan and level >= settings level
    NobodyLoggedIn,        // the logged-in flag is clear
    OperatorLoggedIn,      // an operator has logged in and not logged out since
    Framework,             // the framework's own (bars: always)
};

enum class CommandAction {
    None,             // no handler
    NotAvailable,     // the dialog of this command is not built: a notice
    Dialog,           // its dialog lives above the shell (DialogCommands.h)
    ChannelList,      // the network controller's channel list first, then the dialog
    LoginAgain,
    SyncClocks,
    Dial,
    HangUp,
    About,
    Exit,
    ToggleToolbar,
    ToggleStatusBar,
    TrayRestore,
};

struct CommandInfo {
    int id;
    std::string_view name;
    unsigned places;
    EnableRule rule;
    CommandAction action;
};

// The whole table, in identifier order.
std::span<const CommandInfo> CommandTable();
// The row of `id`; null when the table has none.
const CommandInfo* FindCommand(int id);

// What the update handlers look at.
struct EnableContext {
    std::int32_t level = 0;             // the current user's account level
    AccessLevels access = DefaultAccessLevels();
    std::int32_t form = 1;              // the engine's network form copy
    std::int32_t linkMode = 0;          // LINK_*
    bool modemClosed = true;            // the call state text begins with "Close"
    bool modemConnected = false;        // a data call is up
    bool loggedIn = false;              // the logged-in flag of the session
    bool operatorLoggedIn = false;      // an operator logged in and has not logged out
};

bool RuleAllows(EnableRule rule, const EnableContext& c);
// False for an identifier the table lacks.
bool CommandEnabled(int id, const EnableContext& c);

// Layouts, in order; 0 marks a separator.
struct MenuLayout {
    int popup;                    // index of the popup in the menu bar (menu.128.popup.<n>)
    std::span<const int> items;
};
std::span<const MenuLayout> MainMenuLayout();   // menu 128
std::span<const int> TrayMenuLayout();          // menu 130
std::span<const int> ToolbarLayout();           // toolbar 128
