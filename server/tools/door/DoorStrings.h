#pragma once
// The dialog, control and string ids of the door-controller tools.

#include "server/dialogs/ToolStrings.h"

// The parameter sheet and its pages.
inline constexpr int IDD_RDB_SHEET = 33007;   // the sheet's texts: "dialog.33007.<part>"
inline constexpr int IDD_RDB_NOL = 1022;     // CRdbNol, the first page
inline constexpr int IDD_RDB_READER = 1024;
inline constexpr int IDD_RDB_DOOR = 1026;
inline constexpr int IDD_RDB_HELP = 1028;
inline constexpr int IDD_RDB_RELAY = 1030;
inline constexpr int IDD_RDB_DAILY = 1036;
inline constexpr int IDD_RDB_DI = 1039;
inline constexpr int IDD_RDB_PARKING = 1359;
