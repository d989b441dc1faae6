/*
 * Turns the chunks read from the line into one held frame or raw burst and a status word. Feed can
 * stop and resume at any byte, because its position lives in the status bits, expected_ and the
 * running checksums. Once a verdict is set it only queues, until HandOver clears the word and
 * replays the queue or Reset drops it.
 */
#include "serial/ReceiveState.h"

#include "serial/include/PeloxComm.h"
#include "protocol/ControllerFrame.h"

#include <algorithm>
#include <cstring>

namespace serial {

namespace {
constexpr std::uint32_t kVerdictBits = SP_FRAME_OK | SP_FRAME_BAD;
}

// The checksums are left alone, as Feed seeds them at LEN; stats_ keeps counting across resets.
void ReceiveState::Reset()
{
    status_.store(0, std::memory_order_release);
    count_ = 0;
    expected_ = 0;
    followingCount_ = 0;
    buf_.fill(0);
}

void ReceiveState::Store(std::uint8_t b)
{
    if (count_ < kReceiveHoldLimit) buf_[count_++] = b;
    else ++stats_.overflowBytes;
}

void ReceiveState::Verdict()
{
    // The frame's XOR byte sits at index LEN, its SUM at LEN + 1 (0x7E and LEN come first).
    const std::size_t len = buf_[1];
    // Example: for 7E 03 01 FE FF, xor_ is FF ^ 01 = FE, matching index 3, and sum_ is 01 + FE =
    // FF, matching index 4.
    std::uint32_t bits = 0;
    if (xor_ != buf_[len]) bits |= SP_XOR_ERROR;
    if (sum_ != buf_[len + 1]) bits |= SP_SUM_ERROR;
    bits |= bits ? SP_FRAME_BAD : SP_FRAME_OK;
    SetBits(bits);
}

void ReceiveState::Feed(const std::uint8_t* data, std::size_t n)
{
    std::uint32_t st = Status();
    std::size_t i = 0;
    while (i < n) {
        if (st & kVerdictBits) {
            const std::size_t room = kReceiveHoldLimit - followingCount_;
            const std::size_t keep = std::min(room, n - i);
            std::memcpy(following_.data() + followingCount_, data + i, keep);
            followingCount_ = static_cast<std::uint16_t>(followingCount_ + keep);
            stats_.overflowBytes += n - i - keep;
            return;
        }
        if (!(st & SP_GOT_START)) {
            const void* hit = std::memchr(data + i, FRAME_START, n - i);
            if (!hit) {
                stats_.noiseBytes += n - i;
                return;
            }
            const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
            stats_.noiseBytes += at - i;
            i = at + 1;
            buf_[0] = FRAME_START;
            count_ = 1;
            st |= SP_GOT_START;
            SetBits(SP_GOT_START);
            continue;
        }
        if (!(st & SP_GOT_LEN)) {
            buf_[1] = data[i++];
            count_ = 2;
            expected_ = buf_[1];
            xor_ = 0xFF;
            sum_ = 0;
            st |= SP_GOT_LEN;
            SetBits(SP_GOT_LEN);
            continue;
        }
        if (expected_ > 0) {
            const std::uint8_t b = data[i++];
            // XOR covers the LEN - 2 body bytes; SUM covers the body and the XOR byte.
            if (expected_ > 2) xor_ ^= b;
            if (expected_ > 1) sum_ = static_cast<std::uint8_t>(sum_ + b);
            Store(b);
            --expected_;
            if (expected_ > 0) continue;
        }
        // With a LEN of 0 this is reached without taking a byte, so data[i] is still there to be
        // queued.
        Verdict();
        // Picks up the verdict bit, so the rest of the chunk goes to following_.
        st = Status();
    }
}

void ReceiveState::AppendRaw(const std::uint8_t* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) Store(data[i]);
    if (n) SetBits(SP_FRAME_OK);
}

std::size_t ReceiveState::Wanted() const
{
    const std::uint32_t st = Status();
    if (st & kVerdictBits) return kReadChunk;
    if (!(st & SP_GOT_START)) return 2;   // 0x7E and LEN
    if (!(st & SP_GOT_LEN)) return 1;
    // A LEN of 0 still asks for 1 byte, since its verdict needs another one to arrive.
    return expected_ ? expected_ : 1;
}

bool ReceiveState::FrameInProgress() const
{
    const std::uint32_t st = Status();
    return (st & SP_GOT_START) && !(st & kVerdictBits);
}

// Leaves the verdict bits set, so Transact can still return them and later bytes stay queued.
std::uint16_t ReceiveState::TakeReply(std::uint8_t* reply)
{
    if (!(Status() & kVerdictBits) || count_ == 0) return 0;
    const std::uint16_t n = count_;
    std::memcpy(reply, buf_.data(), n);
    count_ = 0;
    return n;
}

// Bytes beyond capacity are lost: with 12 held and room for 8, it copies 8 and returns 12.
std::uint16_t ReceiveState::HandOver(std::uint8_t* buffer, std::uint16_t capacity)
{
    if (count_ == 0) return 0;
    const std::uint16_t held = count_;
    const std::size_t copy = std::min<std::size_t>(capacity, held);
    if (copy) std::memcpy(buffer, buf_.data(), copy);
    count_ = 0;
    // Must come before Feed, which would otherwise see the old verdict and queue the bytes again
    // instead of parsing them.
    status_.store(0, std::memory_order_release);
    if (followingCount_) {
        // Parsing may keep some of them again (after the next verdict), so from a copy.
        std::array<std::uint8_t, kReceiveBufferSize> next;
        const std::size_t n = followingCount_;
        std::memcpy(next.data(), following_.data(), n);
        followingCount_ = 0;
        Feed(next.data(), n);
    }
    return held;
}

} // namespace serial
