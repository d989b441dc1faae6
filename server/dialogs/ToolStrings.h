#pragma once
// The kit's own control and string ids, which every family's header brings in.

#include "server/app/CommandIds.h"

// Every window's OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int IDS_CANCEL = 10038;
inline constexpr int IDS_WRONG_MODEL = 10083;         // "控制器型號錯誤"
inline constexpr int IDS_CANNOT_WRITE_FILE = 10991;   // "無法寫入檔案 %s"
inline constexpr int IDS_INT_RANGE = 61715;           // an edit's number outside its range: "%s", "%s"
inline constexpr int IDS_TEMPLATE_FILE_ERROR = 10995;   // "Error": the file "%s", the system's text "%s"

// LinkPause
// The modal wait's text: "waiting for the link to pause".
inline constexpr int IDS_WAITING_FOR_LINK = 12008;

// PlanFieldsWriter
inline constexpr int IDS_PLAN_NOT_PAUSED = 12005;   // "The link thread did not pause: nothing was changed."
