#pragma once
// The dialog, control and string ids of the door-controller tools.

#include "server/dialogs/ToolStrings.h"

// The parameter sheet and its pages.
inline constexpr int IDD_RDB_SHEET = 33007;   // the sheet's texts: "dialog.33007.<part>"
inline constexpr int IDD_RDB_NOL = 1022;     // CRdbNol, the first page
inline constexpr int IDD_RDB_READER = 1024;
inline constexpr int IDD_RDB_DOOR = 1026;
inline constexpr int IDD_RDB_HELP = 1028;
inline constexpr int IDD_RDB_RELAY = 1030;
inline constexpr int IDD_RDB_DAILY = 1036;
inline constexpr int IDD_RDB_DI = 1039;
inline constexpr int IDD_RDB_PARKING = 1359;

// CRdbPages
namespace rdbpage {
inline constexpr int IDS_TAB_READER = 10077;
inline constexpr int IDS_TAB_DOOR = 10076;
inline constexpr int IDS_TAB_HELP = 10074;
inline constexpr int IDS_TAB_RELAY = 10078;
inline constexpr int IDS_TAB_DAILY = 10072;
inline constexpr int IDS_TAB_DI = 10075;
inline constexpr int IDS_SUNDAY = 10015;   // to 10021 Saturday

// Reader page.
inline constexpr int IDC_NEW_NODE = 1201, IDC_MAIN = 1202, IDC_READER_FIRST = 1185;
inline constexpr int IDC_OPTION_FIRST = 1296;   // 1296..1302: options bits 6 down to 0
inline constexpr int IDC_AUTO_GROUP = 1297, IDC_DI1_ALL = 1301, IDC_AUTO_RESET = 1302;
inline constexpr int IDC_K2_ON_LOSS = 1304, IDC_FIRMWARE = 1303, IDC_CLEAR = 1366;
// Door page.
inline constexpr int IDC_DOOR_FIRST = 1203, IDC_DOOR9_FIRST = 1215;
inline constexpr int IDC_W1_DOOR = 1448, IDC_W2_DOOR = 1451, IDC_W1_IN = 1450, IDC_W2_OUT = 1452;
inline constexpr int IDC_W1_ARMING = 1453, IDC_W2_ARMING = 1454;
// Code page.
inline constexpr int IDC_LINK_CODE_FIRST = 1211, IDC_HELP_CODE_FIRST = 1223;
// Output-link page.
inline constexpr int IDC_RELAY_READER = 1248, IDC_K_FIRST = 1228, IDC_RELAY_BOX_FIRST = 1232;
inline constexpr int IDC_EXK_FIRST = 1240, IDC_PULSE_FIRST = 1453;
// Timed-output page.
inline constexpr int IDC_ROW_PAGE = 1249, IDC_DAY = 1255, IDC_TIME_FIRST = 1260, IDC_SECONDS_FIRST = 1266;
inline constexpr int IDC_SECONDS_LABEL_FIRST = 1272, IDC_TIME_LABEL_FIRST = 1278, IDC_ROW_K_FIRST = 1305;
// Input-linkage page.
inline constexpr int IDC_DI = 1259, IDC_DI_READER_FIRST = 1305, IDC_DI_READER9_FIRST = 1313;
inline constexpr int IDC_DI_K_FIRST = 1321, IDC_DI_RELAY_FIRST = 1325, IDC_DI_RELAY8_FIRST = 1333;
inline constexpr int IDC_K_SECONDS_FIRST = 1341, IDC_PROMPT_SECONDS = 1365;
// Parking page.
inline constexpr int IDC_FULL = 1361, IDC_TOTAL = 1362, IDC_INSIDE = 1363, IDC_EMPTY = 1364;
} // namespace rdbpage

// CRdbNol
namespace rdbnol {
inline constexpr int IDC_READ = 1182;
inline constexpr int IDC_NODE = 1183;
inline constexpr int IDC_CHANNEL_LABEL = 1184;
inline constexpr int IDC_CHANNEL = 1227;
inline constexpr int IDS_TAB = 10073;    // "讀取新值"
} // namespace rdbnol

// CRdbShell
inline constexpr int IDS_RDB_WRITE = 10027;      // "寫入"
