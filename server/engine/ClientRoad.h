#pragma once
// The request-file road of a server that is the client of another server (LINK_VIA_SERVER):
// the framed request goes into the serving server's request file and the reply comes back
// through it. Link thread only.

#include <cstddef>
#include <cstdint>

// What the engine lends the road for one exchange. Both calls return at once: neither waits
// for the user-interface thread (which may itself be waiting for this exchange in Transact).
class ClientRoadHost {
public:
    // Switches the tray link icon (IDI_LINK_*).
    virtual void ShowLinkIcon(int iconId) = 0;
    // Hands the operator the platform's text for the system error `code` in a message box
    // titled "Error"; the box is shown by the shell, later.
    virtual void ShowSystemError(int code) = 0;

protected:
    ~ClientRoadHost() = default;
};

class ClientRoad {
public:
    virtual ~ClientRoad() = default;

    // Hands the framed request (0x7E .. SUM, trailer; count bytes) to the serving server and
    // puts its reply frame into rx from position 0. Returns 1 when a good reply frame is in
    // rx, else 0. Bounded by the road's own wait for the answer.
    virtual int Transact(const std::uint8_t* frame, std::size_t count, std::uint8_t* rx, std::size_t rxSize) = 0;

    // The same, showing the road's progress and its errors through `host`. The engine calls
    // this one; a road with nothing to show leaves it to Transact.
    virtual int TransactFor(ClientRoadHost& host, const std::uint8_t* frame, std::size_t count, std::uint8_t* rx,
                            std::size_t rxSize)
    {
        (void)host;
        return Transact(frame, count, rx, rxSize);
    }
};

// No request-file road: every exchange fails at once, no file is touched.
class NoClientRoad final : public ClientRoad {
public:
    int Transact(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) override { return 0; }
};
