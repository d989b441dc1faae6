#pragma once
// The GSM road: nodes with a GSM modem of their own, dialled on their schedule. SendFrame
// takes it before every other road, in every link mode. Link thread only.

#include <cstddef>
#include <cstdint>

class GsmRoad {
public:
    virtual ~GsmRoad() = default;

    // True when node has a GSM modem port (it is a GSM node). Never blocks.
    virtual bool HasModemPort(std::uint8_t node) const = 0;
    // Carries the payload (DID, CTL, data: n bytes, 2 to 253) to the GSM node unframed (the
    // serial library frames it, without the trailer), dialling when due. Leaves the whole
    // reply frame from 0x7E in rx. Returns 1 when a good reply frame is in rx, else 0.
    // Bounded by the dial and exchange time-outs of the road.
    virtual int Transact(std::uint8_t node, const std::uint8_t* payload, std::size_t n, std::uint8_t* rx,
                         std::size_t rxSize) = 0;
};

// No GSM table yet: no node has a GSM modem.
class NoGsmRoad final : public GsmRoad {
public:
    bool HasModemPort(std::uint8_t) const override { return false; }
    int Transact(std::uint8_t, const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) override { return 0; }
};
