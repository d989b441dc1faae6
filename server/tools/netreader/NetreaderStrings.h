#pragma once
// The dialog, control and string ids of the network-reader tools.

#include "server/dialogs/ToolStrings.h"
#include "server/tools/netreader/NfrdrParameters.h"

#include <array>

inline constexpr int IDD_NFRDR_EDIT = 1041;   // CNfrdrEdit

// CNfrdrEdit
namespace nfrdr {
inline constexpr int IDC_NODE = 1114;
inline constexpr int IDC_DOOR = 1115;
inline constexpr int IDC_318 = 1258;
inline constexpr int IDC_318_LABEL = 1184;
inline constexpr int IDC_PASSWORD = 1250;
inline constexpr int IDC_OFFSET = 1252;
inline constexpr int IDC_READ = 1295;
inline constexpr int IDC_WRITE = 1297;
inline constexpr int IDC_LEAVE = 2;
// The time edits, in reply order (NfrdrTime).
inline constexpr std::array<int, NFRDR_TIMES> IDC_TIMES = {1288, 1289, 1291, 1293, 1292};
inline constexpr int IDC_MAIN_READER = 1284;
inline constexpr int IDC_PARKING = 1290;
inline constexpr int IDC_ENTRY = 1095;
inline constexpr int IDC_EXIT = 1296;
inline constexpr int IDC_IN_OUT = 1294;
inline constexpr int IDC_REMOTE_ARMING = 1287;
inline constexpr int IDC_REMOTE_DEVICE = 1286;
inline constexpr int IDC_REMOTE_DOOR = 1285;
inline constexpr int IDC_DOOR_SWITCH = 1298;
inline constexpr int IDC_OUTPUT_SWITCH = 1299;
inline constexpr int IDC_ARMING_SWITCH = 1300;
} // namespace nfrdr
