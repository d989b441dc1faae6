#pragma once
// ChannelList: the channels of the network controller (318) that have a reader or module on
// them, handed to the network-controller tools. Pairs (channel 0..63, type byte) for every
// channel whose type is not 0, in rising order; when fewer than 64 pairs were made, the byte
// 100 follows the last pair.
//
// It is read with CMD_MCU_READ_NODE_TABLE to node 255 directly (never relayed): length 4,
// node 255, command 0x29, data 0 and 64. The type of channel i is reply byte 3 + i.

#include "protocol/ControllerRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::size_t CHANNEL_COUNT = 64;
inline constexpr std::uint8_t CHANNEL_LIST_END = 100;
inline constexpr std::size_t CHANNEL_LIST_SIZE = 2 * CHANNEL_COUNT;
// The reply's LEN must cover node, code, the 64 type bytes, XOR and SUM.
inline constexpr std::size_t CHANNEL_REPLY_MIN_LEN = CHANNEL_COUNT + 4;

// The request path as CMcuSio::Transact gives it.
using TransactFunction = std::function<int(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                           std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply)>;

// The list from a reply (reply[0] LEN, node, reply code, data). nullopt when no reply came,
// the reply code is not RSP_DATA, or the reply is too short to hold the 64 type bytes.
std::optional<std::vector<std::uint8_t>> ChannelListFromReply(int transactResult,
                                                              std::span<const std::uint8_t> reply);

// Sends the request through `transact` and builds the list. nullopt on failure: the caller
// shows string 10007 and no dialog. Called on the user-interface thread (it blocks on the
// link thread's answer).
std::optional<std::vector<std::uint8_t>> ReadChannelList(const TransactFunction& transact);
