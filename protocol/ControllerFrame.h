#pragma once
// The wire format of every exchange with a controller node:
//   0x7E, LEN, DID, CTL, data..., XOR, SUM [, 0x00 trailer on the engine's own requests]
// LEN counts the bytes after it up to and including SUM: n + 2, where n counts DID, CTL and
// data. XOR is 0xFF exclusive-or each body byte; SUM is the body bytes plus XOR, modulo 256.
// Pure functions of bytes: usable by the serial library and the simulator without the engine.

#include <cstddef>
#include <cstdint>

inline constexpr std::uint8_t FRAME_START = 0x7E;
inline constexpr std::uint8_t FRAME_TRAILER = 0x00;
// Bytes a frame adds around its body: start, LEN, XOR, SUM.
inline constexpr std::size_t FRAME_OVERHEAD = 4;
// LEN is one byte, so the body (DID, CTL, data) holds at most 253 bytes.
inline constexpr std::size_t FRAME_MAX_BODY = 253;
// A request names at least DID and CTL.
inline constexpr std::size_t FRAME_MIN_BODY = 2;
// The longest frame on the line: 0x7E, LEN 255, then 255 bytes.
inline constexpr std::size_t FRAME_MAX_BYTES = 257;

struct FrameChecksums {
    std::uint8_t xorByte;
    std::uint8_t sum;
};

// XOR and SUM of a body of n bytes.
FrameChecksums ComputeChecksums(const std::uint8_t* body, std::size_t n);

// Frames n body bytes into out: 0x7E, LEN, body, XOR, SUM and, with `trailer`, one 0x00.
// Returns the bytes written: n + 4 (+ 1); 0 when n exceeds FRAME_MAX_BODY or out is too small.
// Any n from 0 is framed; callers that need DID and CTL check FRAME_MIN_BODY themselves.
std::size_t EncodeFrame(const std::uint8_t* body, std::size_t n, std::uint8_t* out, std::size_t outSize,
                        bool trailer);

enum class FrameCheck {
    Good,
    NoStart,    // first byte is not 0x7E
    BadLength,  // LEN below 2: no room for XOR and SUM
    Short,      // fewer than LEN + 2 bytes
    Long,       // more than LEN + 2 bytes where an exact count was asked for
    BadXor,
    BadSum,
};

// Checks a reply of exactly `count` bytes: it must be LEN + 2 bytes long, start with 0x7E and
// carry a good XOR and SUM (XOR is tested first).
FrameCheck CheckFrameExact(const std::uint8_t* frame, std::size_t count);

// Checks the frame at the start of a buffer of `count` bytes; bytes after LEN + 2 are ignored.
FrameCheck CheckFramePrefix(const std::uint8_t* frame, std::size_t count);

inline bool IsGoodFrame(const std::uint8_t* frame, std::size_t count)
{
    return CheckFrameExact(frame, count) == FrameCheck::Good;
}
