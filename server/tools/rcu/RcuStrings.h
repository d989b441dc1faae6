#pragma once
// The string ids and dialog ids of the RCU tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_PAUSE_RCU = 1018;  // CPauseRCU
inline constexpr int IDD_RCU_NODE = 1020;   // CRcuNode
inline constexpr int IDS_RCU_TYPE_WRONG = 10014;  // "所選擇的控制器型式錯誤"

// Labels the logic never touches.
inline constexpr int IDC_AVERAGE_LABEL = 1093;   // CRcuNode: beside the average edit
inline constexpr int IDC_SCAN_LABEL = 1345;      // CRcuNode: beside the scan-interval edit
