#pragma once
// The object behind a PeloxSocket handle: one TCP connection over POSIX sockets and the
// gathering of one reply frame from its stream. Used by one thread at a time.

#include "protocol/ControllerFrame.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace psocket {

inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{3000};
inline constexpr std::chrono::milliseconds WRITE_TIMEOUT{5000};
inline constexpr std::chrono::milliseconds REPLY_TIMEOUT{3500};
// Raw type: the reply ends after this much quiet once bytes have come.
inline constexpr std::chrono::milliseconds RAW_QUIET_TIME{25};

// One reply frame gathered from a byte stream as the server's TCP/IP road gathers it: bytes
// before 0x7E are dropped, then LEN, then LEN bytes; the first complete frame is the verdict,
// good or bad, and bytes after it are dropped.
class ReplyGatherer {
public:
    enum class State { Waiting, Good, Bad };
    // Takes bytes until a frame is complete; returns the state afterwards.
    State Feed(const std::uint8_t* data, std::size_t n);
    State Verdict() const { return state_; }
    const std::uint8_t* Frame() const { return buf_.data(); }
    std::size_t Size() const { return count_; }

private:
    std::array<std::uint8_t, FRAME_MAX_BYTES> buf_{};
    std::size_t count_ = 0;
    std::size_t remaining_ = 0;
    bool haveStart_ = false, haveLen_ = false;
    State state_ = State::Waiting;
};

class PSocket {
public:
    PSocket() = default;
    ~PSocket();
    PSocket(const PSocket&) = delete;
    PSocket& operator=(const PSocket&) = delete;

    // address: first octet in the highest byte. True when connected.
    bool Connect(std::uint32_t address, int port);
    void Disconnect();
    // One exchange; the PS_ status word afterwards. *count in: request length; out: reply length.
    std::uint32_t Exchange(const std::uint8_t* request, std::uint8_t* reply, std::uint16_t& count);
    std::uint32_t Status() const;
    bool SetType(int type);

private:
    bool ConnectNow();
    void CloseFd();
    // Drops input left from an earlier exchange; false when the peer has closed.
    bool DrainStale();
    bool WriteAll(const std::uint8_t* data, std::size_t n);
    void ReadFramed(std::uint8_t* reply, std::uint16_t& count);
    void ReadRaw(std::uint8_t* reply, std::uint16_t& count);

    int fd_ = -1;
    std::uint32_t address_ = 0;
    int port_ = 0;            // 0: no address to reconnect to
    int type_ = 1;            // PS_TYPE_FRAMED
    std::uint32_t status_ = 0;
    std::array<std::uint8_t, 2048 + FRAME_OVERHEAD + 1> tx_{};
};

} // namespace psocket
