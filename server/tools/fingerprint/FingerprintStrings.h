#pragma once
// The dialog, control and string ids of the fingerprint-reader tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_EDIT_624 = 1366;   // CDlgEdit624
inline constexpr int IDD_READY_MSG = 1372;   // CDlgReadyMsg
inline constexpr int IDD_EDIT_624_ALARM = 1367;   // CEdit624Alarm

// CDlgEdit624
// Buttons.
inline constexpr int IDC_624_READ = 3;
inline constexpr int IDC_624_EXIT = 2;
inline constexpr int IDC_624_WRITE = 1297;
inline constexpr int IDC_624_CLEAR = 1298;
inline constexpr int IDC_624_DOWNLOAD = 1299;
inline constexpr int IDC_624_UPLOAD = 1300;
inline constexpr int IDC_624_DELETE = 1301;
inline constexpr int IDC_624_TIMED = 1404;
inline constexpr int IDC_624_STANDBY = 1451;
// Labels and the node choice.
inline constexpr int IDC_624_VERSION = 1414;
inline constexpr int IDC_624_STATUS = 1432;
inline constexpr int IDC_624_LIMIT_LABEL = 1418;
inline constexpr int IDC_624_ERRORS_LABEL = 1419;
inline constexpr int IDC_624_READER_GROUP = 1438;
inline constexpr int IDC_624_NODE_CHOICE = 1114;
inline constexpr int IDC_624_TEMPLATE_PROGRESS = 1304;   // the template transfers' bar
// Edits.
inline constexpr int IDC_624_NEW_NODE = 1379;
inline constexpr int IDC_624_DOOR_OPEN = 1381;
inline constexpr int IDC_624_ALARM_OUTPUT = 1382;
inline constexpr int IDC_624_OPEN_TIMEOUT = 1392;
inline constexpr int IDC_624_ARMING_DELAY = 1393;
inline constexpr int IDC_624_ALARM_DELAY = 1394;
inline constexpr int IDC_624_EDIT_PASSWORD = 1395;
inline constexpr int IDC_624_ARMING_PASSWORD = 1396;
inline constexpr int IDC_624_CAPACITY = 1397;
inline constexpr int IDC_624_DOOR = 1398;
inline constexpr int IDC_624_HELP_CODE1 = 1400;   // ..1403
inline constexpr int IDC_624_RECORD_LIMIT = 1405;
inline constexpr int IDC_624_ERROR_LIMIT = 1406;
inline constexpr int IDC_624_USER_FROM = 1433;
inline constexpr int IDC_624_USER_TO = 1434;
// Radios: external reader 1436/1437, password mode 1439/1440, terminal format 1441..1444,
// scope 1454/1455.
inline constexpr int IDC_624_READER_WG = 1436;
inline constexpr int IDC_624_READER_ABA = 1437;
inline constexpr int IDC_624_PASSWORD_NUMBER = 1439;
inline constexpr int IDC_624_PASSWORD_ONLY = 1440;
inline constexpr int IDC_624_TERMINAL_FIRST = 1441;
inline constexpr int IDC_624_SCOPE_SINGLE = 1454;
inline constexpr int IDC_624_SCOPE_LINKED = 1455;

// CDlgReadyMsg
inline constexpr int IDC_READY_LINE1 = 1452;
inline constexpr int IDC_READY_LINE2 = 1453;

// CEdit624Alarm
inline constexpr int IDC_ALARM_DAY = 1255;
inline constexpr int IDC_ALARM_TIME0 = 1400;       // + slot 1..12
inline constexpr int IDC_ALARM_DURATION0 = 1095;   // + slot 1..12
