#pragma once
// The link state that the serial and modem road keeps for the tray and the tests: what the line
// is doing now, or how its last exchange ended.

#include <cstdint>

enum class LinkState : std::int32_t {
    Good = 0,      // after a good reply on the serial or modem road (also before any exchange)
    Sending = 1,   // a frame is being sent
    Waiting = 2,   // a reply is awaited
    Failed = 3,    // after a failed exchange on the serial or modem road
};
