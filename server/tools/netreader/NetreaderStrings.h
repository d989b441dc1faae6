#pragma once
// The dialog, control and string ids of the network-reader tools.

#include "server/dialogs/ToolStrings.h"

inline constexpr int IDD_NFRDR_EDIT = 1041;   // CNfrdrEdit
