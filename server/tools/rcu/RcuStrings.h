#pragma once
// The dialog, control and string ids of the RCU tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_PAUSE_RCU = 1018;  // CPauseRCU
inline constexpr int IDD_RCU_NODE = 1020;   // CRcuNode
inline constexpr int IDS_RCU_TYPE_WRONG = 10014;  // "所選擇的控制器型式錯誤"

// Labels the logic never touches.
inline constexpr int IDC_AVERAGE_LABEL = 1093;   // CRcuNode: beside the average edit
inline constexpr int IDC_SCAN_LABEL = 1345;      // CRcuNode: beside the scan-interval edit

// CPauseRCU
namespace pausercu {
inline constexpr int IDC_318 = 1114;
inline constexpr int IDC_RANGE = 1249;
inline constexpr int IDC_FIRST_BOX = 1143;   // box 1143 + k: RCU page start + k
} // namespace pausercu
namespace pausercu {
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_LEAVE = 2;
} // namespace pausercu

// CRcuNode
namespace rcunode {
inline constexpr int IDC_318 = 1114;
inline constexpr int IDC_RCU = 1351;
inline constexpr int IDC_TYPE = 1140;
inline constexpr int IDC_POINTS = 1141;
inline constexpr int IDC_NODE = 1142;
inline constexpr int IDC_FIRST_MODE = 1153;   // channel k: combo 1153 + k
} // namespace rcunode
namespace rcunode {
inline constexpr int IDC_AVERAGE = 1161;
inline constexpr int IDC_SCAN = 1162;
inline constexpr int IDC_READ = 1138;
inline constexpr int IDC_WRITE = 1139;
inline constexpr int IDC_LEAVE = 2;
} // namespace rcunode
