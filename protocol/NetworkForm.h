#pragma once
// How the controllers are reached (the ShareBlock's networkForm), which decides the request
// form and the poll and delete commands.

#include <cstdint>

inline constexpr std::int32_t NET_FORM_318E = 0;      // readers behind network controllers, via CMD_RELAY
inline constexpr std::int32_t NET_FORM_5XX_6XXE = 1;  // controllers addressed directly
inline constexpr std::int32_t NET_FORM_2 = 2;
inline constexpr std::int32_t NET_FORM_3 = 3;
