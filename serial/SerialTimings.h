#pragma once
// Every time-out and buffer size of the serial library, in one place.

#include <chrono>
#include <cstddef>

namespace serial {

using std::chrono::milliseconds;

// Line timing that callers rely on (modem answers, controller replies).
inline constexpr milliseconds kReadInterval{25};          // raw: a burst ends after 25 ms quiet
inline constexpr milliseconds kReadTotalPerByte{5};
inline constexpr milliseconds kReadTotalConstant{3500};
inline constexpr milliseconds kWriteTotalPerByte{5};
inline constexpr milliseconds kWriteTotalConstant{1000};
inline constexpr milliseconds kWriteCompletion{5000};     // a write not done by then has failed
inline constexpr milliseconds kReplyWait{3500};           // after the write, for a result

// Internal bounds of the reader hand-shakes.
inline constexpr milliseconds kInterruptRetry{5};         // re-wake a reader that missed a wake
inline constexpr milliseconds kParkBound{6000};           // longer than any single read
inline constexpr milliseconds kCloseRetry{10};
inline constexpr milliseconds kCloseBound{6000};
inline constexpr milliseconds kFailedReadPause{25};       // a device that fails at once is not spun on

// Bits a byte takes on the line at most: start, 8 data, parity, stop.
inline constexpr int kBitsPerByte = 11;

// Buffers.
inline constexpr std::size_t kTransmitBufferSize = 2048;
inline constexpr std::size_t kReceiveBufferSize = 2048;
// Bytes kept between two hand-overs: a raw reply is at most 2047 bytes.
inline constexpr std::size_t kReceiveHoldLimit = 2047;
inline constexpr std::size_t kReadChunk = 256;
inline constexpr std::size_t kMaxFramedRequest = 250;

// Speeds Configure accepts; any other keeps the current one.
inline constexpr int kMinBaud = 2400;
inline constexpr int kMaxBaud = 57600;
inline constexpr int kOpenBaud = 9600;

} // namespace serial
