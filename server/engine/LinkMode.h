#pragma once
// The link modes of the engine: how the nodes that are neither TCP/IP nor GSM nodes are
// reached. Chosen by CMcuSio::OpenLink from the profile value Comm/Port and changed nowhere else.

#include <cstdint>

inline constexpr std::int32_t LINK_SERIAL = 0;      // a serial port (COM1 to COM9) is open
inline constexpr std::int32_t LINK_MODEM = 1;       // no port opened, a modem is installed: the modem's data call
inline constexpr std::int32_t LINK_VIA_SERVER = 2;  // Port is "SERV": the request file of another server
inline constexpr std::int32_t LINK_TCPIP_ONLY = 3;  // no serial line: only TCP/IP and GSM nodes are reached
