/*
 * Builds request and answer records as bytes and decides whether bytes read from the file may be
 * acted on. CheckPendingRecord judges what the serving side read and EncodeAnswerRecord builds
 * what goes back, while RequestFitsRecord and ReplyFromAskedNode judge a frame before it is sent
 * and a reply after it arrives. The functions share no state. Both length tests use the same LEN
 * limits, so a frame that fits the record is not refused later for its length.
 */
#include "server/engine/ClientEventRecord.h"

#include "protocol/CommandCodes.h"
#include "protocol/ControllerFrame.h"

#include <cstring>

namespace {

constexpr std::uint8_t BROADCAST_NODE = 255;
// Frame positions of a request: DID, CTL, and for CMD_RELAY the inner length and inner DID.
constexpr std::size_t F_DID = 2;
constexpr std::size_t F_CTL = 3;
constexpr std::size_t F_INNER_DID = 5;
// A relayed reply: 0x7E, LEN, the inner reply's LEN, the node's DID.
constexpr std::size_t R_DID = 2;
constexpr std::size_t R_RELAYED_DID = 3;

} // namespace

std::int32_t DecodeClientEventState(const std::uint8_t* bytes)
{
    // Widening to unsigned comes before the shift, because a promoted int shifted by 24 could
    // reach the sign bit. Bytes FF FF FF FF give -1, which is no pending state.
    const std::uint32_t v = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                            static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(v);
}

void EncodeClientEventState(std::int32_t state, std::uint8_t* out)
{
    const auto v = static_cast<std::uint32_t>(state);
    for (std::size_t i = 0; i < CLIENT_EVENT_STATE_SIZE; ++i) out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> EncodePendingRecord(const std::uint8_t* frame, std::size_t count)
{
    std::vector<std::uint8_t> record(CLIENT_EVENT_STATE_SIZE + count);
    EncodeClientEventState(SIO_PENDING, record.data());
    // An empty request may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (count) std::memcpy(record.data() + CLIENT_EVENT_STATE_SIZE, frame, count);
    return record;
}

std::array<std::uint8_t, CLIENT_EVENT_RECORD_SIZE> EncodeAnswerRecord(std::int32_t state, const std::uint8_t* rx)
{
    std::array<std::uint8_t, CLIENT_EVENT_RECORD_SIZE> record{};
    EncodeClientEventState(state, record.data());
    std::memcpy(record.data() + CLIENT_EVENT_STATE_SIZE, rx, CLIENT_EVENT_FRAME_SIZE);
    return record;
}

RequestCheck CheckPendingRecord(const std::uint8_t* bytes, std::size_t size, std::size_t& frameBytes)
{
    frameBytes = 0;
    if (size < CLIENT_EVENT_STATE_SIZE) return RequestCheck::Short;
    if (DecodeClientEventState(bytes) != SIO_PENDING) return RequestCheck::NotPending;
    const std::uint8_t* frame = bytes + CLIENT_EVENT_STATE_SIZE;
    const std::size_t have = size - CLIENT_EVENT_STATE_SIZE;
    if (have < 1 || frame[0] != FRAME_START) return RequestCheck::NoStart;
    if (have < 2) return RequestCheck::Truncated;
    const std::uint8_t len = frame[1];
    if (len < CLIENT_EVENT_MIN_LEN || len > CLIENT_EVENT_MAX_LEN) return RequestCheck::BadLength;
    // LEN leaves out 0x7E and itself: LEN 4 needs 6 frame bytes, so 10 file bytes with the state.
    // The trailer is not required.
    if (have < len + 2u) return RequestCheck::Truncated;
    if (CheckFramePrefix(frame, len + 2u) != FrameCheck::Good) return RequestCheck::BadChecksum;
    frameBytes = len + 2u;
    return RequestCheck::Good;
}

bool RequestFitsRecord(const std::uint8_t* frame, std::size_t count)
{
    if (count < 2 || frame[0] != FRAME_START) return false;
    const std::uint8_t len = frame[1];
    return len >= CLIENT_EVENT_MIN_LEN && len <= CLIENT_EVENT_MAX_LEN && count >= len + 2u;
}

bool ReplyFromAskedNode(const std::uint8_t* request, std::size_t requestSize, const std::uint8_t* reply,
                        std::size_t size)
{
    // Makes both the DID and CTL positions readable. A relay request too short for an inner DID is
    // matched as a direct one.
    if (requestSize <= F_CTL) return false;
    const bool relay = request[F_CTL] == CMD_RELAY && requestSize > F_INNER_DID;
    const std::uint8_t asked = relay ? request[F_INNER_DID] : request[F_DID];
    if (asked == BROADCAST_NODE) return true;
    const std::size_t at = relay ? R_RELAYED_DID : R_DID;
    // The node number must lie inside the reply frame, before XOR and SUM.
    if (size < 2 || at >= size || at >= reply[1]) return false;
    return reply[at] == asked;
}
