#pragma once
// The GSM road: nodes with a GSM modem of their own, dialled on their schedule. SendFrame
// takes it before every other road, in every link mode. Link thread only, but for Start.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

    // Engine start (user-interface thread, no link thread running): creates the port object
    // the channels share and loads the GSM table. 1, or 0 when no port object can be made
    // (the engine then does not start).
    virtual int Start() { return 1; }
    // The last Start's refused GSM table rows, one error log line each (node, row and why).
    virtual std::vector<std::string> TableRefusals() const { return {}; }

    // The link thread's rules after a poll of a GSM node (one with a modem port):
    // after its event was stored (the pass then ends on this node, the scan does not move on);
    virtual void AfterPollEvent(std::uint8_t /*node*/) {}
    // after a poll that brought no event: true when the scan is to stay on this node (the pass
    // ends, the poll does not count); false when the poll counts as usual.
    virtual bool AfterEmptyPoll(std::uint8_t /*node*/) { return false; }
};

// No GSM table yet: no node has a GSM modem.
class NoGsmRoad final : public GsmRoad {
public:
    bool HasModemPort(std::uint8_t) const override { return false; }
    int Transact(std::uint8_t, const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) override { return 0; }
};
