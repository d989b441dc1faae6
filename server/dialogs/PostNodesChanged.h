#pragma once
// UM_NODES_CHANGED (0x800) to the customer front-end window: the first top-level window whose
// title begins "Kaldor VIGIL", lParam 0. wParam 0: PollingNode.txt was rewritten; wParam 1: a
// tool wrote a node's parameters and appended its UpdateNode.txt line. No such window:
// nothing is posted and nothing is shown.

#include <cstdint>
#include <string_view>

inline constexpr std::uint32_t UM_NODES_CHANGED = 0x800;
inline constexpr std::string_view FRONT_END_TITLE_PREFIX = "Kaldor VIGIL";
inline constexpr std::uint32_t NODES_CHANGED_PLAN = 0;
inline constexpr std::uint32_t NODES_CHANGED_PARAMETERS = 1;

// True when a window received it.
bool PostNodesChanged(std::uint32_t wParam);
