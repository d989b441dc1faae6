/*
 * Gathers frames byte by byte, with count_ as the parse position: 0 awaits the start byte, 1
 * awaits LEN. Feed stops right after a good frame, so the caller must feed the remaining input
 * again from the returned offset.
 */
#include "protocol/FrameAssembler.h"

void FrameAssembler::Reset()
{
    count_ = 0;
    ready_ = false;
}

std::size_t FrameAssembler::Feed(const std::uint8_t* data, std::size_t n)
{
    if (ready_) Reset();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = data[i++];
        if (count_ == 0) {
            if (b == FRAME_START) buf_[count_++] = b;
            else ++stats_.noiseBytes;
            continue;
        }
        if (count_ == 1) {
            if (b < 2) {
                ++stats_.badLength;
                Reset();
                continue;
            }
            buf_[count_++] = b;
            continue;
        }
        buf_[count_++] = b;
        if (count_ == static_cast<std::size_t>(buf_[1]) + 2) {
            if (CheckFrameExact(buf_.data(), count_) == FrameCheck::Good) {
                ++stats_.good;
                ready_ = true;
                return i;
            }
            ++stats_.badChecksum;
            // The bytes gathered are dropped whole, not searched for another 0x7E.
            Reset();
        }
    }
    return i;
}
