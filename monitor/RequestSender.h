#pragma once
// The request sender: "&Send" with the hand-typed request, and the three fixed requests
// "&Get Message", "&Del Message" and "&Clear Message". Each opens the connection when it is not
// open, logs the frame it sends (kind T) and the reply (kind R; for "&Send" with its round-trip
// time from a monotonic clock). Runs on the window thread and blocks it for one exchange
// (PeloxComm allows 5 s for the write and 3.5 s for the reply).

#include "monitor/KestrinConnection.h"
#include "monitor/RequestLog.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Room for the reply of a request (a framed reply is at most 257 bytes).
inline constexpr std::size_t RECEIVE_BUFFER_SIZE = 1024;

// The fixed requests after the DID.
inline const std::vector<std::uint8_t> REQUEST_GET_MESSAGE{0x25};
inline const std::vector<std::uint8_t> REQUEST_DEL_MESSAGE{0x37, 'D', 'E', 'L'};
inline const std::vector<std::uint8_t> REQUEST_CLEAR_MESSAGE{0x2D, 'D', 'E', 'L', 'A', 'L', 'L'};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

struct SendResult {
    std::string message;   // for a message box; empty: none
    bool beep = false;     // a reply came: sound the beep
    bool sent = false;     // a request went out
};

// The log line of a sent request: 0x7E, LEN, the request, XOR, SUM (the frame PeloxComm sends).
std::vector<std::uint8_t> SentFrame(const std::vector<std::uint8_t>& request);

class RequestSender {
public:
    RequestSender(KestrinConnection& connection, RequestLog& log, MonotonicClock clock = {});

    // "&Send": the DID (already checked to 1..255) and the entry box's text. An empty text sends
    // nothing and shows nothing.
    SendResult OnSend(std::uint32_t did, std::string_view entryText);
    SendResult OnGetMessage(std::uint32_t did) { return SendFixed(did, REQUEST_GET_MESSAGE); }
    SendResult OnDelMessage(std::uint32_t did) { return SendFixed(did, REQUEST_DEL_MESSAGE); }
    SendResult OnClearMessage(std::uint32_t did) { return SendFixed(did, REQUEST_CLEAR_MESSAGE); }

private:
    // Opens the connection when it is not open; false with the message set when it stays shut.
    bool EnsureOpen(SendResult& result);
    SendResult SendFixed(std::uint32_t did, const std::vector<std::uint8_t>& body);

    KestrinConnection& connection_;
    RequestLog& log_;
    MonotonicClock clock_;
    std::array<std::uint8_t, RECEIVE_BUFFER_SIZE> receive_{};
};
