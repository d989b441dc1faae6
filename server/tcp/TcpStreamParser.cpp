/*
 * Gathers one frame across as many Feed calls as it takes, with flags_ holding the stage reached:
 * start, length, then body until good or bad. Once complete, further bytes are ignored until
 * Reset.
 */
#include "server/tcp/TcpStreamParser.h"

#include "protocol/ControllerFrame.h"

#include <algorithm>

namespace {
// LEN counts the bytes after it; at least XOR and SUM.
constexpr std::size_t MIN_LEN = 2;
}

void TcpStreamParser::Reset()
{
    flags_ = 0;
    count_ = 0;
    remaining_ = 0;
    xor_ = 0xFF;
    sum_ = 0;
}

void TcpStreamParser::Feed(const std::uint8_t* bytes, std::size_t count, std::uint8_t* rx, std::size_t rxSize)
{
    if (bytes == nullptr || rx == nullptr || rxSize < TCP_PARSE_MIN_BUFFER) return;
    std::size_t i = 0;
    while (i < count && !Complete()) {
        if (!(flags_ & TCP_PARSE_START)) {
            const std::uint8_t* start = std::find(bytes + i, bytes + count, FRAME_START);
            if (start == bytes + count) return;   // no frame start: every byte is dropped
            flags_ |= TCP_PARSE_START;
            rx[0] = FRAME_START;
            count_ = 1;
            i = static_cast<std::size_t>(start - bytes) + 1;
            continue;
        }
        if (!(flags_ & TCP_PARSE_LENGTH)) {
            flags_ |= TCP_PARSE_LENGTH;
            const std::uint8_t len = bytes[i++];
            rx[1] = len;
            count_ = 2;
            remaining_ = len;
            xor_ = 0xFF;
            sum_ = 0;
            // Ending here also keeps a LEN of 0 from reaching the decrement below, where
            // remaining_ would wrap.
            if (len < MIN_LEN) flags_ |= TCP_PARSE_BAD;
            continue;
        }
        const std::uint8_t b = bytes[i++];
        rx[count_++] = b;   // count_ stays below 2 + 255 < rxSize
        // remaining_ still counts b here. With LEN 4 it runs 4, 3, 2, 1: the XOR takes the first
        // two bytes, the SUM the first three, and rx[4] and rx[5] hold the received XOR and SUM.
        if (remaining_ > 2) xor_ ^= b;
        if (remaining_ > 1) sum_ = static_cast<std::uint8_t>(sum_ + b);
        if (--remaining_ == 0) {
            const std::size_t len = rx[1];
            flags_ |= (xor_ == rx[len] && sum_ == rx[len + 1]) ? TCP_PARSE_GOOD : TCP_PARSE_BAD;
        }
    }
}
