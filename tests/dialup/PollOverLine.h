#pragma once
// One framed poll of node 1 on a connected line, as the engine's modem road sends it.

#include "protocol/ControllerFrame.h"
#include "server/road/SerialLine.h"

#include <chrono>
#include <cstdint>

namespace gsmfakes {

// True for a good reply from node 1.
inline bool PollOver(SerialLine& line)
{
    std::uint8_t tx[16];
    const std::uint8_t poll[] = {1, 0x25};
    const std::size_t n = EncodeFrame(poll, sizeof poll, tx, sizeof tx, true);
    if (!line.Write(tx, n, std::chrono::milliseconds(6000))) return false;
    std::uint8_t rx[250];
    const LineRead r = line.Read(rx, sizeof rx);
    line.Purge();
    return r.ok && CheckFrameExact(rx, r.count) == FrameCheck::Good && rx[2] == 1;
}

} // namespace gsmfakes
