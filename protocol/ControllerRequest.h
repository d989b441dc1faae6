#pragma once
// The in-memory form of a request handed to the engine, and of the reply handed back.
//
// Request:  [0] length n (DID, CTL and data), [1] DID, [2] CTL, [3..] data.
// Reply:    [0] the reply frame's LEN (it still counts XOR and SUM: LEN - 2 bytes follow;
//           0 = no good reply), [1] DID, [2] reply code, [3..] data (LEN - 4 bytes).
// Relayed through CMD_RELAY, the network controller puts the inner reply's own LEN in front,
// so everything sits one byte later: [1] inner LEN, [2] DID, [3] reply code, [4..] data.

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t RSP_ACK = 0x01;   // accepted (writes); template reads: no template there
inline constexpr std::uint8_t RSP_ERROR = 0x02; // the command failed (template reads)
inline constexpr std::uint8_t RSP_DATA = 0x03;  // carries the data asked for (reads)
// A poll reply from node types 9, 10, 11 and 16 that means "answered, no event".
inline constexpr std::uint8_t RSP_NO_EVENT_ALT = 0x04;

// A request or reply buffer of this size holds any request or reply.
inline constexpr std::size_t REQUEST_BUFFER_SIZE = 256;
// Most data a relayed request can carry: the outer body (DID, 0x47, inner length, inner DID,
// inner CTL, data) must fit FRAME_MAX_BODY.
inline constexpr std::size_t RELAY_MAX_DATA = 248;

// Writes [n][did][ctl][data] into out; returns the bytes written (n + 1), 0 when it does not
// fit the frame's 253-byte body or out.
std::size_t MakeRequest(std::uint8_t* out, std::size_t outSize, std::uint8_t did, std::uint8_t ctl,
                        const std::uint8_t* data, std::size_t dataLen);

// Writes the CMD_RELAY form: [inner n + 3][outerDid][0x47][inner n][innerDid][innerCtl][data].
// Returns the bytes written, 0 when it does not fit.
std::size_t MakeRelayedRequest(std::uint8_t* out, std::size_t outSize, std::uint8_t outerDid,
                               std::uint8_t innerDid, std::uint8_t innerCtl, const std::uint8_t* data,
                               std::size_t dataLen);

// Reads a reply buffer in the direct or relayed layout. `size` is how many bytes of the buffer
// are valid; accessors never read past it.
class ControllerReply {
public:
    ControllerReply(const std::uint8_t* buf, std::size_t size, bool relayed)
        : buf_(buf), size_(size), shift_(relayed ? 1 : 0) {}

    // A good reply came (LEN at least 4 in the direct form, 5 relayed, and the bytes are there).
    bool Present() const;
    std::uint8_t Len() const { return size_ ? buf_[0] : 0; }
    std::uint8_t Did() const { return At(1 + shift_); }
    std::uint8_t Code() const { return At(2 + shift_); }
    // The reply data and its length (0 when absent).
    const std::uint8_t* Data() const { return buf_ + 3 + shift_; }
    std::size_t DataLength() const;
    // Data byte i, 0 past the end.
    std::uint8_t DataAt(std::size_t i) const { return i < DataLength() ? Data()[i] : 0; }

    bool Is(std::uint8_t code) const { return Present() && Code() == code; }

private:
    std::uint8_t At(std::size_t i) const { return i < size_ ? buf_[i] : 0; }
    const std::uint8_t* buf_;
    std::size_t size_;
    std::size_t shift_;
};
