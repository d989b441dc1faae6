#pragma once
// Every time-out and wait of the link opening, the serial and modem road, the engine start and
// stop, the request path and the link thread, in one place.

#include "server/engine/RequestFileTimeouts.h"
#include "server/road/SerialLine.h"
#include "server/tcp/TcpLink.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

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
// The serial port's time-outs the link opening sets (the engine's Parts carry them, so that
// tests on a simulated line need not wait a silent node out for seconds).
inline constexpr LineTimeouts SERIAL_LINE_TIMEOUTS{
    {SERIAL_READ_INTERVAL, SERIAL_READ_TOTAL_PER_BYTE, SERIAL_READ_TOTAL_CONSTANT},
    SERIAL_WRITE_TOTAL_PER_BYTE, SERIAL_WRITE_TOTAL_CONSTANT};
// Bytes one reply read asks for. A reply frame of LEN above 248 cannot be taken on this road.
inline constexpr std::size_t SERIAL_READ_MAX = 250;
// The wait between the written request and the read of the reply.
inline constexpr std::chrono::milliseconds SERIAL_TURNAROUND_WAIT{2};
// The wait after every exchange over the modem's data call.
inline constexpr std::chrono::milliseconds MODEM_EXCHANGE_WAIT{150};
// Failed modem exchanges in a row above which the modem's write-failure handling runs.
inline constexpr int MODEM_FAILURE_LIMIT = 20;

// --- Engine start and stop, the request path and the link thread ---

// The link thread's wait at its start, before its first pass.
inline constexpr std::chrono::milliseconds LINK_THREAD_START_WAIT{3000};
// A paused pass only sleeps this long.
inline constexpr std::chrono::milliseconds LINK_PAUSE_WAIT{50};
// A pass waits for "McuThreadEvent" for the poll interval, but never less than this.
inline constexpr std::chrono::milliseconds LINK_PASS_WAIT_MIN{200};
// Transact's and Stop's wait for "VelmorSemaphore".
inline constexpr std::chrono::milliseconds REQUEST_SEMAPHORE_WAIT{5000};
// Stop's wait for the link thread's acknowledgement on "PeloxUser00Event".
inline constexpr std::chrono::milliseconds STOP_ACK_WAIT{5000};
// Transact and Stop wait for "PeloxUser00Event" in slices of this, so that they see a link
// thread that is no longer running; a set event ends a slice at once.
inline constexpr std::chrono::milliseconds SERVER_EVENT_SLICE{100};
// Attempts of one mailbox request.
inline constexpr int REQUEST_ATTEMPTS = 3;
// The longest one exchange of the link thread takes on its slowest road: the serial line or
// modem call (the write's bound, the turnaround, the longest read, the modem's wait), a TCP/IP
// node (connect, write, reply) or the request file of the serving server.
inline constexpr std::chrono::milliseconds LINK_EXCHANGE_MAX = std::max(
    {std::chrono::milliseconds(SERIAL_WRITE_LIMIT + SERIAL_TURNAROUND_WAIT + SERIAL_READ_TOTAL_CONSTANT +
                               SERIAL_READ_TOTAL_PER_BYTE * static_cast<int>(SERIAL_READ_MAX) + MODEM_EXCHANGE_WAIT),
     std::chrono::milliseconds(TCP_CONNECT_TIMEOUT + TCP_IO_TIMEOUT + TCP_REPLY_LIMIT),
     std::chrono::milliseconds(CLIENT_ANSWER_FIRST_WAIT +
                               CLIENT_ANSWER_POLL_WAIT * (CLIENT_ANSWER_POLLS + CLIENT_OPEN_ATTEMPTS))});
// The longest pause the program itself holds the link thread in (a link reopen, a plan load,
// an import) that a request still waits out.
inline constexpr std::chrono::milliseconds PROGRAM_PAUSE_MAX{5000};
// Transact's wait for its answer, from the moment the request is in mailbox 0: the exchange in
// progress, the request's own attempts and a pause. Past it the request is given up (0).
inline constexpr std::chrono::milliseconds TRANSACT_ANSWER_WAIT =
    LINK_EXCHANGE_MAX * (REQUEST_ATTEMPTS + 1) + PROGRAM_PAUSE_MAX;
// A Transact that its caller may abandon waits for "VelmorSemaphore" in slices of this, so
// that the abandonment is seen.
inline constexpr std::chrono::milliseconds REQUEST_SEMAPHORE_SLICE{20};
// Extra polls of an event whose date is invalid.
inline constexpr int EVENT_REPOLLS_MAX = 3;
// Passes with clock check and polling on after which the clocks are set again.
inline constexpr std::int32_t CLOCK_SYNC_PASSES = 20000;
