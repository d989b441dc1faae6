#pragma once
// The framed request as it goes on the line: 0x7E, LEN = n + 2, the n request bytes, XOR, SUM.
// No 0x00 follows SUM (the engine's serial road adds one; this library does not).

#include <cstddef>
#include <cstdint>

namespace serial {

// Frames a request of n bytes (0..250) into out. Returns the frame's length, n + 4, or 0
// when n is over 250 or out is shorter than n + 4. Pure; any thread.
std::size_t BuildRequestFrame(const std::uint8_t* request, std::size_t n, std::uint8_t* out, std::size_t outSize);

} // namespace serial
