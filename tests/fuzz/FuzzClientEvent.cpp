// ClientEvent.sio as the serving side takes a pending request from it, and as the client
// takes the answer: the first byte says which (even: serving side).
#include "protocol/ControllerFrame.h"
#include "server/engine/ClientEventRecord.h"

#include <algorithm>
#include <array>
#include <cstring>

bool FuzzClientEvent(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return false;
    const bool serving = (data[0] & 1) == 0;
    const std::uint8_t* file = data + 1;
    const std::size_t n = size - 1;
    if (serving) {
        std::size_t frameBytes = 0;
        return CheckPendingRecord(file, n, frameBytes) == RequestCheck::Good && frameBytes + 4 <= n;
    }
    // The client, as it reads the answer to its own poll of node 1.
    static constexpr std::uint8_t REQUEST[] = {0x7E, 0x04, 0x01, 0x25, 0xDB, 0x01};
    if (n < CLIENT_EVENT_STATE_SIZE || DecodeClientEventState(file) != SIO_DONE) return false;
    std::array<std::uint8_t, CLIENT_EVENT_REPLY_READ> rx{};
    const std::size_t got = std::min(n - CLIENT_EVENT_STATE_SIZE, rx.size());
    std::memcpy(rx.data(), file + CLIENT_EVENT_STATE_SIZE, got);
    return CheckFramePrefix(rx.data(), got) == FrameCheck::Good && ReplyFromAskedNode(REQUEST, sizeof REQUEST, rx.data(), got);
}
