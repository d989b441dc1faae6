#pragma once
// Gathers ControllerFrames from a byte stream (a pty, a TCP connection): bytes before 0x7E
// are dropped (the engine's 0x00 trailer among them), then LEN, then LEN bytes. A frame with
// LEN below 2 or a bad XOR or SUM is dropped and counted. Not thread-safe: one reader owns it.

#include "protocol/ControllerFrame.h"

#include <array>
#include <cstddef>
#include <cstdint>

class FrameAssembler {
public:
    struct Counters {
        std::uint64_t good = 0;
        std::uint64_t badLength = 0;
        std::uint64_t badChecksum = 0;
        std::uint64_t noiseBytes = 0;
    };

    // Takes bytes until a good frame is complete or the input is used up. Returns how many
    // bytes were consumed; when a frame completed, Ready() is true until the next Feed.
    std::size_t Feed(const std::uint8_t* data, std::size_t n);

    bool Ready() const { return ready_; }
    // The complete frame (0x7E, LEN, LEN bytes) while Ready().
    const std::uint8_t* Frame() const { return buf_.data(); }
    std::size_t FrameSize() const { return ready_ ? static_cast<std::size_t>(buf_[1]) + 2 : 0; }
    // True while a frame has begun but not ended.
    bool InFrame() const { return count_ > 0 && !ready_; }
    // Forgets a partly gathered frame.
    void Reset();

    const Counters& Stats() const { return stats_; }

private:
    std::array<std::uint8_t, FRAME_MAX_BYTES> buf_{};
    std::size_t count_ = 0;
    bool ready_ = false;
    Counters stats_;
};
