#pragma once
// The dialog, control and string ids of the connection view.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_NODE_ONLINE = 1044;   // CNodeOnline

// CNodeOnline
namespace nodeonline {
inline constexpr int IDC_EXIT = 1;
inline constexpr int IDC_TREE = 1301;
} // namespace nodeonline
