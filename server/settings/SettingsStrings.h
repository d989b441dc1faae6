#pragma once
// The dialog, control and string ids of the settings windows and commands.

#include "server/dialogs/PlanFieldsWriter.h"
#include "server/dialogs/ToolStrings.h"

inline constexpr int IDS_PLAN_FILE_REFUSED = 12001;    // "%s": unreadable, short, or a form outside 0..3
inline constexpr int IDS_PLAN_NAME_REFUSED = 12002;    // "%s": a save name not ending ".lan"
inline constexpr int IDS_IMPORT_NAME_REFUSED = 12003;  // "%s": not a daily message file name
inline constexpr int IDS_IMPORT_STOPPED = 12004;       // "%s" of "%s" records imported
inline constexpr int IDS_IMPORT_PROGRESS = 12006;      // the progress dialog: "%s" of "%s"
inline constexpr int IDS_CANNOT_READ_FILE = 12007;     // "%s"
inline constexpr int IDS_IMPORT_SAME_FILE = 12009;     // "%s": the chosen file is the destination itself
inline constexpr int IDS_IMPORT_DONE = 12010;          // "%s" records appended to "%s"
inline constexpr int IDS_USER_NAME_EXISTS = 10039;     // "用戶名稱已經存在了"
inline constexpr int IDS_NO_RIGHT = 12301;             // the opener lacks the command's right
inline constexpr int IDS_TEXT_NOT_CP950 = 12302;       // a name or password CP950 cannot hold

inline constexpr int IDD_ACCESS = 1357;   // CAccess
inline constexpr int IDD_COMM_SET = 1002;   // CCommSet
inline constexpr int IDD_DIALUP = 1361;   // CDialup
inline constexpr int IDD_DUTY_TYPE_SEL = 1365;   // CDutyTypeSel
inline constexpr int IDD_PASSWORD = 1033;   // CPassword
inline constexpr int IDD_MCU_POLL = 1004;   // McuPoll

// Labels the logic never touches.
inline constexpr int IDC_COMM_INTERVAL_LABEL = 1093;   // CCommSet: beside the interval slider
inline constexpr int IDC_LEVEL_LABEL = 1093;           // CPassword: beside the level combo
inline constexpr int IDC_NAME_LABEL = 1345;            // CPassword: beside the name edit
inline constexpr int IDC_PASSWORD_LABEL = 1346;        // CPassword: beside the password edit
inline constexpr int IDC_PAGE_LABEL = 1345;            // McuPoll: beside the page combo

// CAccess
inline constexpr int IDC_CONNECTION_VIEW_LEVEL = 1357;
inline constexpr int IDC_SETTINGS_LEVEL = 1358;
inline constexpr int IDC_RIGHTS_LEVEL = 1359;

// CCommSet
inline constexpr int IDC_COMM_POLL_CHECK = 1075;
inline constexpr int IDC_COMM_INTERVAL_SLIDER = 1092;
inline constexpr int IDC_COMM_INTERVAL_TEXT = 1094;
inline constexpr int IDC_COMM_SERVER_FOLDER = 1375;
inline constexpr int IDC_COMM_FOLDER_BUTTON = 1376;

// CDialup
inline constexpr int IDC_DIAL_PHONE = 1370;
inline constexpr int IDC_DIAL_STATUS = 1372;
inline constexpr int IDC_DIAL_PLAN = 1373;
inline constexpr int IDC_DIAL_DESTINATION = 1374;
inline constexpr int IDC_DIAL_CONNECT = 1;
inline constexpr int IDC_DIAL_DISCONNECT = 2;
inline constexpr int IDC_DIAL_ADD = 3;

inline constexpr int IDS_DIAL_FAILED = 10079;
inline constexpr int IDS_DIAL_PROCEEDING = 10080;
inline constexpr int IDS_DIAL_LOADING = 10081;
inline constexpr int IDS_DIAL_CONNECTED = 10082;
inline constexpr int IDS_DIAL_PLAN_NOT_FOUND = 12401;    // "Destination's Configure File Not Found !"
inline constexpr int IDS_DIAL_ERROR = 12402;             // "%s": the error code, eight hex digits
inline constexpr int IDS_DIAL_NUMBER_REFUSED = 12403;    // "%s": a number that cannot be dialled
inline constexpr int IDS_DIAL_DESTINATION_FILE = 12404;  // "%s": a destination file that cannot be opened

// CDutyTypeSel
inline constexpr int IDC_DUTY_METHOD_FIRST_LAST = 1377;
inline constexpr int IDC_DUTY_METHOD_KEY = 1378;
inline constexpr int IDC_DUTY_DAY_CHANGE = 1401;
inline constexpr int IDC_DUTY_CLOCK_CHECK = 1417;
inline constexpr int IDC_DUTY_BACKUP_CHECK = 1446;
inline constexpr int IDC_DUTY_BACKUP_FOLDER = 1447;
inline constexpr int IDC_DUTY_CALL_PROCESS = 1448;
inline constexpr int IDC_DUTY_CHILD_PROGRAM = 1449;
inline constexpr int IDC_DUTY_SYNC1 = 1456;
inline constexpr int IDC_DUTY_SYNC2 = 1457;
inline constexpr int IDC_DUTY_CHILD_PARAMETERS = 1458;

// CPassword
inline constexpr int IDC_PASSWORD_EDIT = 1250;
inline constexpr int IDC_NAME_EDIT = 1251;
inline constexpr int IDC_LEVEL_COMBO = 1253;
inline constexpr int IDC_ACCOUNT_COMBO = 1254;

// McuPoll
inline constexpr int IDC_POLL_CHECK = 1076;     // + row
inline constexpr int IDC_TYPE_COMBO = 1378;     // + row
inline constexpr int IDC_TCP_CHECK = 1431;      // + row
inline constexpr int IDC_ADDRESS_EDIT = 1415;   // + row
inline constexpr int IDC_PORT_EDIT = 1423;      // + row
inline constexpr int IDC_FORM_COMBO = 1257;
inline constexpr int IDC_PAGE_COMBO = 1302;
