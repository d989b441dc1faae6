#pragma once
// Every time-out and wait of the link opening and the serial and modem road, in one place.

#include <chrono>
#include <cstddef>

// The engine's bound on one framed write: it fails when not all bytes are out by then.
inline constexpr std::chrono::milliseconds SERIAL_WRITE_LIMIT{6000};
// The port's own write time-out, set at the opening: 1 ms per byte plus 20 ms.
inline constexpr std::chrono::milliseconds SERIAL_WRITE_TOTAL_PER_BYTE{1};
inline constexpr std::chrono::milliseconds SERIAL_WRITE_TOTAL_CONSTANT{20};
// The port's read time-outs, set at the opening: a read ends 35 ms after the last byte, or
// 5 ms per byte asked for plus 3500 ms after it began.
inline constexpr std::chrono::milliseconds SERIAL_READ_INTERVAL{35};
inline constexpr std::chrono::milliseconds SERIAL_READ_TOTAL_PER_BYTE{5};
inline constexpr std::chrono::milliseconds SERIAL_READ_TOTAL_CONSTANT{3500};
// Bytes one reply read asks for. A reply frame of LEN above 248 cannot be taken on this road.
inline constexpr std::size_t SERIAL_READ_MAX = 250;
// The wait between the written request and the read of the reply.
inline constexpr std::chrono::milliseconds SERIAL_TURNAROUND_WAIT{2};
// The wait after every exchange over the modem's data call.
inline constexpr std::chrono::milliseconds MODEM_EXCHANGE_WAIT{150};
// Failed modem exchanges in a row above which the modem's write-failure handling runs.
inline constexpr int MODEM_FAILURE_LIMIT = 20;
