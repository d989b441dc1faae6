#pragma once
// The request-file road of a server that is the client of another server (LINK_VIA_SERVER):
// the framed request goes into the serving server's request file and the reply comes back
// through it. Link thread only.

#include <cstddef>
#include <cstdint>

class ClientRoad {
public:
    virtual ~ClientRoad() = default;

    // Hands the framed request (0x7E .. SUM, trailer; count bytes) to the serving server and
    // puts its reply frame into rx from position 0. Returns 1 when a good reply frame is in
    // rx, else 0. Bounded by the road's own wait for the answer.
    virtual int Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize) = 0;
};

// No request-file road yet: every exchange fails at once, no file is touched.
class NoClientRoad final : public ClientRoad {
public:
    int Transact(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) override { return 0; }
};
