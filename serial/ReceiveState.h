#pragma once
// What a port has received since the last transaction or hand-over, and the status word.
//
// Framed mode (Feed): bytes before 0x7E are dropped; then LEN; then the LEN bytes after it.
// The verdict comes with the last of them: SP_FRAME_OK when XOR and SUM are good, else
// SP_FRAME_BAD with SP_XOR_ERROR and/or SP_SUM_ERROR. A LEN of 0 has no byte to wait for, so
// its verdict comes with the next byte (which then starts the next frame). Bytes after a
// verdict are kept unparsed: the hand-over that takes the frame parses them as the start of
// the next, so frames that follow each other closely are handed over one by one, in order.
// Reset drops them. Raw mode (AppendRaw): bytes are stored as they come.
// At most kReceiveHoldLimit bytes are held on either side; later ones are dropped and
// counted, never wrapped.
//
// Not thread-safe: the port's lock guards it. Status() alone may be read without the lock.

#include "serial/SerialTimings.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace serial {

class ReceiveState {
public:
    struct Counters {
        std::uint64_t noiseBytes = 0;     // dropped while looking for 0x7E
        std::uint64_t overflowBytes = 0;  // dropped because a buffer was full
    };

    // The status word (SP_ bits); any thread.
    std::uint32_t Status() const { return status_.load(std::memory_order_acquire); }
    void SetBits(std::uint32_t bits) { status_.fetch_or(bits, std::memory_order_acq_rel); }

    // Clears the status word (the parser waits for 0x7E again), the count, the buffer and
    // the bytes kept after a verdict.
    void Reset();

    // Parses a framed chunk.
    void Feed(const std::uint8_t* data, std::size_t n);
    // Stores a raw chunk; SP_FRAME_OK when it was not empty.
    void AppendRaw(const std::uint8_t* data, std::size_t n);

    // How many bytes the framed parser can use now (1..kReadChunk): a read of that many ends
    // exactly when the frame is complete.
    std::size_t Wanted() const;
    // True between 0x7E and the verdict.
    bool FrameInProgress() const;

    // The transaction's copy: when a verdict (good or bad; raw: bytes) is in and bytes are
    // held, copies them to reply, empties the buffer and returns their number; else 0.
    std::uint16_t TakeReply(std::uint8_t* reply);
    // The hand-over: copies min(capacity, held) bytes, empties the buffer, clears the status
    // word, parses the bytes kept after the verdict and returns the number held (0: nothing
    // was held, nothing changed).
    std::uint16_t HandOver(std::uint8_t* buffer, std::uint16_t capacity);

    std::uint16_t Count() const { return count_; }
    // Bytes received after the verdict, not parsed yet.
    std::uint16_t Following() const { return followingCount_; }
    const std::uint8_t* Data() const { return buf_.data(); }
    const Counters& Stats() const { return stats_; }

private:
    void Store(std::uint8_t b);
    void Verdict();

    std::atomic<std::uint32_t> status_{0};
    std::uint32_t expected_ = 0;   // bytes of the frame still to come after LEN
    std::uint16_t count_ = 0;
    std::uint8_t xor_ = 0xFF;
    std::uint8_t sum_ = 0;
    std::array<std::uint8_t, kReceiveBufferSize> buf_{};
    std::uint16_t followingCount_ = 0;
    std::array<std::uint8_t, kReceiveBufferSize> following_{};
    Counters stats_;
};

} // namespace serial
