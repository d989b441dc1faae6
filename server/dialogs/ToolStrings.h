#pragma once
// The string ids the controller tools show besides their dialogs' own texts.

#include "server/app/CommandIds.h"

inline constexpr int IDS_CANCEL = 10038;
inline constexpr int IDS_WRONG_MODEL = 10083;         // "控制器型號錯誤"
inline constexpr int IDS_CANNOT_WRITE_FILE = 10991;   // "無法寫入檔案 %s"
inline constexpr int IDS_INT_RANGE = 61715;           // an edit's number outside its range: "%s", "%s"
inline constexpr int IDS_TEMPLATE_FILE_ERROR = 10995;   // "Error": the file "%s", the system's text "%s"
