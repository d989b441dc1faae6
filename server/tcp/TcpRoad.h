#pragma once
// The TCP/IP road: one exchange of a framed request with a node at its own IPv4 address and
// port, over a connection the road may keep for the next exchange. Link thread only.

#include <cstddef>
#include <cstdint>

class TcpRoad {
public:
    virtual ~TcpRoad() = default;

    // Sends the framed request (0x7E .. SUM, trailer; count bytes) to address:port and gathers
    // the reply frame into rx from position 0. networkForm tells the road whether a CMD_RELAY
    // request is to be unwrapped. address has its first octet in the highest byte; address and
    // port come from the ShareBlock and are checked by the road. Returns 1 when a good reply
    // frame is in rx, else 0. Bounded by the road's connect and read time-outs.
    virtual int Transact(const std::uint8_t* frame, std::size_t count, std::uint32_t address, std::int32_t port,
                         std::int32_t networkForm, std::uint8_t* rx, std::size_t rxSize) = 0;
    // Closes the kept connection, if any (the network plan changed). Never blocks for long.
    virtual void Disconnect() {}
};

// No TCP/IP road yet: every exchange fails at once, nothing is connected.
class NoTcpRoad final : public TcpRoad {
public:
    int Transact(const std::uint8_t*, std::size_t, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t*,
                 std::size_t) override
    {
        return 0;
    }
};
