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
