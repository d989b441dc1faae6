// A reply over TCP/IP: the stream in pieces as reads give it, then the road's re-check.
// The first byte sets the piece size.
#include "protocol/ControllerFrame.h"
#include "server/tcp/TcpStreamParser.h"

#include <algorithm>
#include <array>

bool FuzzTcpStream(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return false;
    const std::size_t piece = data[0] % 32 + 1;
    TcpStreamParser parser;
    std::array<std::uint8_t, TCP_PARSE_MIN_BUFFER> rx{};
    for (std::size_t at = 1; at < size && !parser.Complete(); at += piece)
        parser.Feed(data + at, std::min(piece, size - at), rx.data(), rx.size());
    return parser.Good() && CheckFramePrefix(rx.data(), rx[1] + 2u) == FrameCheck::Good;
}
