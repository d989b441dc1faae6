/*
 * Gives commands, strings and resources the numbers by which the menus, the toolbar and the
 * command table refer to them. A command's number is also that of its prompt text, so the two have
 * to change together.
 */
#pragma once
// The command identifiers of 537Server's menus, toolbar and tray menu, and the framework's
// own ones it uses.

inline constexpr int ID_SERIAL_PORT = 33000;
inline constexpr int ID_NETWORK_PLAN = 33001;
inline constexpr int ID_537E_NODES_ON_318 = 33002;
inline constexpr int ID_318_NODE_ID = 33003;
inline constexpr int ID_PAUSE_RCU_SCAN = 33004;
inline constexpr int ID_RCU_NODE_SETTINGS = 33005;
inline constexpr int ID_EDIT_IO_POINTS = 33006;
inline constexpr int ID_RDB_SETTINGS = 33007;
inline constexpr int ID_LOGIN_AGAIN = 33008;
inline constexpr int ID_CHANGE_PASSWORD = 33009;
inline constexpr int ID_316_PARAMETERS = 33010;
inline constexpr int ID_CONNECTION_VIEW = 33011;
inline constexpr int ID_CALL_TIME = 33012;
// The numbers have gaps, here at 33013 and 33015, so they cannot serve as array positions or be
// counted through.
inline constexpr int ID_OPERATION_RIGHTS = 33014;
inline constexpr int ID_DIAL = 33016;
inline constexpr int ID_HANG_UP = 33017;
inline constexpr int ID_SAVE_NETWORK_PLAN = 33018;
inline constexpr int ID_LOAD_NETWORK_PLAN = 33024;
inline constexpr int ID_ATTENDANCE_METHOD = 33025;
inline constexpr int ID_643E_649E_PARAMETERS = 33026;
inline constexpr int ID_IMPORT_MESSAGE_FILE = 33027;
inline constexpr int ID_BACKUP_RECORDS = 33028;
inline constexpr int ID_SYNC_CLOCKS = 33032;
inline constexpr int ID_LT300 = 33041;

// The framework's commands keep its own numbers, apart from the 33000 range.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
// Unlike the file commands above, these two toggles have actions of their own in the command
// table.
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_TRAY_RESTORE = 61202;

// String ids besides the command prompts (whose id is the command's).
inline constexpr int IDS_APP_TITLE = 57344;
inline constexpr int IDS_IDLE_MESSAGE = 57345;
// The same number as IDR_MAINFRAME: strings and other resources are numbered separately.
inline constexpr int IDS_DOCUMENT = 128;
inline constexpr int IDS_INDICATOR_CAPS = 59137;
inline constexpr int IDS_INDICATOR_NUM = 59138;
// 59139 is skipped, so the indicator ids are not consecutive.
inline constexpr int IDS_INDICATOR_OVR = 59140;
// Shown when the channel list could not be read.
inline constexpr int IDS_COMM_ERROR = 10007;
inline constexpr int IDS_NOT_AVAILABLE = 10990;   // a command whose dialog this build lacks

// Resources.
inline constexpr int IDR_MAINFRAME = 128;   // menu, toolbar, accelerators, icon, document string
inline constexpr int IDR_TRAY_MENU = 130;
inline constexpr int IDD_ABOUTBOX = 1000;
