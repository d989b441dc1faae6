#pragma once
// The controller types (the NodeTable's nodeType) that are spoken to differently from the rest.

#include <cstdint>

inline constexpr std::int32_t CONTROLLER_TYPE_558H_OLD = 9;
inline constexpr std::int32_t CONTROLLER_TYPE_552_575H_563H_V3 = 10;
inline constexpr std::int32_t CONTROLLER_TYPE_558_569H_V3 = 11;
// "LT-300": over TCP/IP it answers only at DID 1, and its replies carry DID 1.
inline constexpr std::int32_t CONTROLLER_TYPE_LT300 = 16;

// These four set their clock with CMD_SET_CLOCK_ALT and may answer a poll without an event
// with RSP_NO_EVENT_ALT.
constexpr bool UsesAltCommands(std::int32_t type)
{
    return type == CONTROLLER_TYPE_558H_OLD || type == CONTROLLER_TYPE_552_575H_563H_V3 ||
           type == CONTROLLER_TYPE_558_569H_V3 || type == CONTROLLER_TYPE_LT300;
}
