/*
 * Asks the controller for its node table and condenses the type bytes into a short channel list.
 * ReadChannelList makes the request; ChannelListFromReply checks and converts the answer.
 */
#include "server/app/ChannelList.h"

#include "protocol/CommandCodes.h"

#include <array>

std::optional<std::vector<std::uint8_t>> ChannelListFromReply(int transactResult, std::span<const std::uint8_t> reply)
{
    // The size test comes first because reply[0] and reply[2] are read next.
    if (transactResult != 1 || reply.size() < 3) return std::nullopt;
    const std::size_t len = reply[0];
    if (reply[2] != RSP_DATA) return std::nullopt;
    // The reply's own bytes are LEN - 1 (LEN also counts XOR and SUM, which are not kept):
    // LEN, node, code, then LEN - 4 data bytes.
    if (len < CHANNEL_REPLY_MIN_LEN || reply.size() < 3 + CHANNEL_COUNT) return std::nullopt;
    std::vector<std::uint8_t> list;
    list.reserve(CHANNEL_LIST_SIZE);
    for (std::size_t i = 0; i < CHANNEL_COUNT; ++i) {
        const std::uint8_t type = reply[3 + i];
        if (type == 0) continue;
        list.push_back(static_cast<std::uint8_t>(i));
        list.push_back(type);
    }
    // Channels 2 and 5 of type 7 give 2, 7, 5, 7, 100; with all 64 in use the list is 128 bytes
    // and has no end mark.
    if (list.size() < CHANNEL_LIST_SIZE) list.push_back(CHANNEL_LIST_END);
    return list;
}

std::optional<std::vector<std::uint8_t>> ReadChannelList(const TransactFunction& transact)
{
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{};
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
    request[1] = 255;
    request[2] = CMD_MCU_READ_NODE_TABLE;
    request[3] = 0;
    request[4] = static_cast<std::uint8_t>(CHANNEL_COUNT);
    // An empty function counts as a failed exchange: r is 0 and the result nullopt.
    const int r = transact ? transact(4, request, reply) : 0;
    return ChannelListFromReply(r, reply);
}
