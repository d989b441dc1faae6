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

// CMCUNODE
namespace mcunode {
inline constexpr int IDC_318 = 1114;
inline constexpr int IDC_TYPE = 1118;
inline constexpr int IDC_LAST_DIGITAL_IO = 1122;
inline constexpr int IDC_LAST_ANALOG_IN = 1123;
inline constexpr int IDC_LAST_ANALOG_OUT = 1125;
inline constexpr int IDC_LAST_READER = 1126;
inline constexpr int IDC_NODE_ID = 1124;
inline constexpr int IDC_ANALOG_OUT_POINTS = 1119;
inline constexpr int IDC_ANALOG_IN_POINTS = 1120;
inline constexpr int IDC_DIGITAL_IO_POINTS = 1121;
inline constexpr int IDC_YEAR = 1127;
inline constexpr int IDC_MONTH = 1128;
inline constexpr int IDC_DAY = 1129;
inline constexpr int IDC_HOUR = 1130;
inline constexpr int IDC_MINUTE = 1131;
inline constexpr int IDC_SECOND = 1132;
inline constexpr int IDC_WEEKDAY = 1137;
inline constexpr int IDC_WRITE = 1;            // "站號寫入"
inline constexpr int IDC_LEAVE = 2;
inline constexpr int IDC_START_SCAN = 1136;
inline constexpr int IDC_STOP_SCAN = 1135;
inline constexpr int IDC_STOP_SEQUENCE = 1134;
inline constexpr int IDC_CLEAR_MESSAGES = 1181;
inline constexpr int IDC_TIME_SYNC = 1133;
inline constexpr int IDC_DOWNLOAD_SCAN = 1116;
inline constexpr int IDC_DOWNLOAD_SEQUENCE = 1117;
inline constexpr int IDC_PROGRESS = 1304;
} // namespace mcunode

// CMcu537
inline constexpr int IDC_537_ENTRY = 1096;   // + i, i = 0..15
inline constexpr int IDC_537_318_COMBO = 1112;
inline constexpr int IDC_537_RESET = 1113;
inline constexpr int IDC_537_RANGE_COMBO = 1249;
inline constexpr int IDC_537_KIND_COMBO = 1256;

// CMcuDDC
namespace mcuddc {
inline constexpr int IDC_318 = 1114;
inline constexpr int IDC_KIND = 1118;
inline constexpr int IDC_SPIN = 1169;
inline constexpr int IDC_POINT = 1141;
inline constexpr int IDC_NAME = 1168;
inline constexpr int IDC_RUN_HOURS = 1170;
inline constexpr int IDC_MAINTENANCE_HOURS = 1171;
inline constexpr int IDC_RUN_COUNT = 1167;
inline constexpr int IDC_MAINTENANCE_COUNT = 1174;
inline constexpr int IDC_MIN_RUN_SECONDS = 1175;
inline constexpr int IDC_MIN_STOP_SECONDS = 1176;
inline constexpr int IDC_MANUAL = 1163;
inline constexpr int IDC_AUTO = 1164;
inline constexpr int IDC_ON = 1165;
inline constexpr int IDC_OFF = 1166;
inline constexpr int IDC_MESSAGE_YES = 1172;
inline constexpr int IDC_MESSAGE_NO = 1173;
inline constexpr int IDC_DELAY_YES = 1180;
inline constexpr int IDC_DELAY_NO = 1179;
inline constexpr int IDC_DOWNLOAD = 1178;
inline constexpr int IDC_WRITE = 1139;
inline constexpr int IDC_SAVE = 1177;
inline constexpr int IDC_LEAVE = 2;
inline constexpr int IDC_PROGRESS = 1304;
} // namespace mcuddc
