#pragma once
// ClientEventRecord: the content of ClientEvent.sio, the request file through which a server in
// LINK_VIA_SERVER hands one request at a time to the server whose data folder holds the file.
//
//   offset 0, 4 bytes: state, signed 32-bit little-endian (SIO_PENDING, SIO_DONE, SIO_FAILED)
//   offset 4:          pending: the request frame as the client framed it (0x7E, LEN, DID, CTL,
//                      data, XOR, SUM, trailer 0x00), and the file ends after the trailer;
//                      done or failed: 210 bytes, the reply frame from 0x7E, then 0 bytes.
//
// Both servers read the file from another PC, so nothing in it is trusted: the serving side
// takes a request only when it is a whole frame the 210 bytes can carry, and the client takes a
// reply only when its checksums are good and it comes from the node it asked.
// Pure functions of bytes; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

inline constexpr std::string_view CLIENT_EVENT_FILE = "ClientEvent.sio";

inline constexpr std::int32_t SIO_PENDING = 0;   // a request waits
inline constexpr std::int32_t SIO_DONE = 1;      // the reply is written
inline constexpr std::int32_t SIO_FAILED = 2;    // the serving server got no good reply

// The record as it lies in the file; read and written byte by byte through the functions
// below, so that the state is little-endian on any host.
struct ClientEventRecord {
    std::uint8_t state[4];        // signed 32-bit, little-endian
    std::uint8_t frame[210];
};
static_assert(offsetof(ClientEventRecord, state) == 0 && sizeof(ClientEventRecord::state) == 4);
static_assert(offsetof(ClientEventRecord, frame) == 4);
static_assert(sizeof(ClientEventRecord) == 214);

inline constexpr std::size_t CLIENT_EVENT_STATE_SIZE = sizeof(ClientEventRecord::state);
// The frame bytes after the state: what the serving side reads and writes back.
inline constexpr std::size_t CLIENT_EVENT_FRAME_SIZE = sizeof(ClientEventRecord::frame);
inline constexpr std::size_t CLIENT_EVENT_RECORD_SIZE = sizeof(ClientEventRecord);
// What the client reads after the state when it takes the reply.
inline constexpr std::size_t CLIENT_EVENT_REPLY_READ = 256;
// LEN of a request the file carries whole: DID and CTL at least, and LEN + 2 frame bytes
// within the 210 the serving side reads.
inline constexpr std::uint8_t CLIENT_EVENT_MIN_LEN = 4;
inline constexpr std::uint8_t CLIENT_EVENT_MAX_LEN = static_cast<std::uint8_t>(CLIENT_EVENT_FRAME_SIZE - 2);

// The state at the start of `bytes` (4 bytes, little-endian).
std::int32_t DecodeClientEventState(const std::uint8_t* bytes);
void EncodeClientEventState(std::int32_t state, std::uint8_t* out);

// The pending record of a request: SIO_PENDING and the count bytes of the framed request.
std::vector<std::uint8_t> EncodePendingRecord(const std::uint8_t* frame, std::size_t count);
// The record the serving side writes back: the state and the first 210 bytes of its receive
// buffer (rx holds at least that many).
std::array<std::uint8_t, CLIENT_EVENT_RECORD_SIZE> EncodeAnswerRecord(std::int32_t state, const std::uint8_t* rx);

// Why the serving side does not take what it read.
enum class RequestCheck {
    Good,
    Short,        // fewer bytes than the state
    NotPending,   // state other than SIO_PENDING: an answer left behind, or no request
    NoStart,      // the frame does not start with 0x7E
    BadLength,    // LEN outside CLIENT_EVENT_MIN_LEN..CLIENT_EVENT_MAX_LEN
    Truncated,    // fewer than LEN + 2 frame bytes
    BadChecksum,  // XOR or SUM wrong
};

// Checks the first `size` bytes of the file as a pending request. On Good, frameBytes is
// LEN + 2: the frame from 0x7E to SUM at bytes + 4.
RequestCheck CheckPendingRecord(const std::uint8_t* bytes, std::size_t size, std::size_t& frameBytes);

// True when a request frame (0x7E, LEN, ...; count bytes) is one the file carries whole.
bool RequestFitsRecord(const std::uint8_t* frame, std::size_t count);

// True when `reply` (a frame whose checksums were checked, `size` bytes) answers the node that
// `request` asked: the DID of a direct request, the inner DID of a CMD_RELAY request (a relayed
// reply has the inner reply's LEN ahead of the node number). A request to 255 is answered by
// any node.
bool ReplyFromAskedNode(const std::uint8_t* request, std::size_t requestSize, const std::uint8_t* reply,
                        std::size_t size);
