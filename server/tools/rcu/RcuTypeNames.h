#pragma once
// The names of an RCU module's types and of an IO8 channel's modes.

#include <array>
#include <cstdint>
#include <string_view>

// Indexed by the type byte a module reports.
inline constexpr std::array<std::string_view, 12> RcuTypeNames = {"RCU", "AI8", "AO8", "RDB", "---", "IO8",
                                                                  "---", "---", "---", "---", "???", "---"};
// The mode of IO8 channel k: (direction bit k) x 2 + (level bit k).
inline constexpr std::array<std::string_view, 4> RcuChannelModeNames = {"DO-OFF", "DO-ON", "DI-NO", "DI-NC"};
