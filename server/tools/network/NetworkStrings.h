#pragma once
// The dialog, control and string ids of the network-controller tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_MCU_537 = 1014;    // CMcu537
inline constexpr int IDD_MCU_NODE = 1017;   // CMCUNODE
inline constexpr int IDD_MCU_DDC = 1021;    // CMcuDDC

inline constexpr int IDS_MCU_POWER_CYCLE = 10006;     // "請將318的電源關閉3秒鐘後再重新送電..."
inline constexpr int IDS_CANNOT_OPEN_FILE = 10009;    // "無法開啟指定的檔案\n請檢查路徑或檔名是否正確"
inline constexpr int IDS_TIP_LAST_DIGITAL_IO = 10010;
inline constexpr int IDS_TIP_LAST_ANALOG_IN = 10011;
inline constexpr int IDS_TIP_LAST_ANALOG_OUT = 10012;
inline constexpr int IDS_TIP_LAST_READER = 10013;
