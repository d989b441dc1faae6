// A controller frame as the serial road checks a whole reply, and a byte stream as the
// simulator and the benchmarks gather frames from it.
#include "protocol/ControllerFrame.h"
#include "protocol/FrameAssembler.h"

bool FuzzFrame(const std::uint8_t* data, std::size_t size)
{
    FrameAssembler a;
    for (std::size_t at = 0; at < size;) {
        const std::size_t used = a.Feed(data + at, size - at);
        if (used == 0) break;
        at += used;
        if (a.Ready() && CheckFrameExact(a.Frame(), a.FrameSize()) != FrameCheck::Good) __builtin_trap();
    }
    return CheckFrameExact(data, size) == FrameCheck::Good;
}
