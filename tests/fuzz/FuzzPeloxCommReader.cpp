// PeloxComm's framed reader: the bytes in reads of the size the parser asks for, and the
// transaction's copy of the reply.
#include "serial/ReceiveState.h"
#include "serial/include/PeloxComm.h"

#include <algorithm>
#include <array>

bool FuzzPeloxCommReader(const std::uint8_t* data, std::size_t size)
{
    serial::ReceiveState s;
    bool good = false;
    for (std::size_t at = 0; at < size;) {
        const std::size_t n = std::min(std::max<std::size_t>(s.Wanted(), 1), size - at);
        s.Feed(data + at, n);
        at += n;
        if (s.Status() & (SP_FRAME_OK | SP_FRAME_BAD)) {
            good = good || (s.Status() & SP_FRAME_OK) != 0;
            std::array<std::uint8_t, 512> reply{};
            s.HandOver(reply.data(), static_cast<std::uint16_t>(reply.size()));
        }
    }
    return good;
}
