#pragma once
// The dialog, control and string ids of the fingerprint-reader tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_EDIT_624 = 1366;   // CDlgEdit624
inline constexpr int IDD_READY_MSG = 1372;   // CDlgReadyMsg
inline constexpr int IDD_EDIT_624_ALARM = 1367;   // CEdit624Alarm
