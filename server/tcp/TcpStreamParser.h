#pragma once
// Gathers one reply frame from a TCP byte stream into the receive buffer: bytes before 0x7E
// are dropped; then LEN; then LEN bytes, the running XOR taken over all but the last two and
// the running SUM over all but the last. The frame is complete when LEN bytes have come, and
// good when the running XOR and SUM match its own; bytes after it in the same piece are
// dropped. A frame split over several pieces is continued by the next Feed; only Reset starts
// a new one. Owned by the link thread's TCP/IP road.

#include <cstddef>
#include <cstdint>

// Parser flags.
inline constexpr std::uint32_t TCP_PARSE_GOOD = 0x02;      // frame complete and good
inline constexpr std::uint32_t TCP_PARSE_BAD = 0x08;       // frame complete and bad
inline constexpr std::uint32_t TCP_PARSE_START = 0x20;     // 0x7E seen
inline constexpr std::uint32_t TCP_PARSE_LENGTH = 0x40;    // LEN taken
inline constexpr std::uint32_t TCP_PARSE_RECHECK = 0x80;   // the exchange's own re-check failed

// The receive buffer must hold the longest frame: 0x7E, LEN 255 and 255 bytes.
inline constexpr std::size_t TCP_PARSE_MIN_BUFFER = 257;

class TcpStreamParser {
public:
    // Forgets the frame being gathered: flags, count and remaining 0.
    void Reset();
    // Feeds `count` received bytes; the frame goes into rx from position 0 (rxSize at least
    // TCP_PARSE_MIN_BUFFER, else nothing is taken). Does nothing once the frame is complete.
    // A LEN below 2 leaves no room for XOR and SUM: the frame ends at once as bad.
    void Feed(const std::uint8_t* bytes, std::size_t count, std::uint8_t* rx, std::size_t rxSize);

    std::uint32_t Flags() const { return flags_; }
    bool Complete() const { return (flags_ & (TCP_PARSE_GOOD | TCP_PARSE_BAD)) != 0; }
    bool Good() const { return (flags_ & TCP_PARSE_GOOD) != 0; }
    // The exchange's re-check of a good frame failed: the frame counts as bad.
    void MarkRecheckFailed() { flags_ = (flags_ & ~TCP_PARSE_GOOD) | TCP_PARSE_RECHECK; }
    // Bytes of the current frame stored so far, and bytes still expected after LEN.
    std::size_t Count() const { return count_; }
    std::size_t Remaining() const { return remaining_; }

private:
    std::uint32_t flags_ = 0;
    std::size_t count_ = 0;
    std::size_t remaining_ = 0;
    std::uint8_t xor_ = 0xFF;
    std::uint8_t sum_ = 0;
};
