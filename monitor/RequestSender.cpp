/*
 * Sends one request to a controller and reports the outcome for the window to show. The connection
 * is opened first if needed, the frame is logged before the exchange so that a request without a
 * reply still shows, and the reply is logged only on success. The typed and the fixed requests
 * share the receive buffer, which the next exchange reuses.
 */
#include "monitor/RequestSender.h"

#include "monitor/HexEntry.h"
#include "monitor/KestrinTexts.h"
#include "protocol/ControllerFrame.h"

#include <algorithm>

std::vector<std::uint8_t> SentFrame(const std::vector<std::uint8_t>& request)
{
    std::vector<std::uint8_t> frame(request.size() + FRAME_OVERHEAD);
    // The buffer starts at the largest size and is cut to the length the encoder returns.
    frame.resize(EncodeFrame(request.data(), request.size(), frame.data(), frame.size(), false));
    return frame;
}

RequestSender::RequestSender(KestrinConnection& connection, RequestLog& log, MonotonicClock clock)
    : connection_(connection), log_(log), clock_(std::move(clock))
{
    // An empty function would throw when called, so the steady clock stands in for one not given.
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

bool RequestSender::EnsureOpen(SendResult& result)
{
    if (connection_.IsOpen() || connection_.OpenPort()) return true;
    result.message = connection_.OpenFailureMessage();
    return false;
}

SendResult RequestSender::OnSend(std::uint32_t did, std::string_view entryText)
{
    SendResult result;
    if (!EnsureOpen(result)) return result;
    // Tested after the port is opened, so an empty entry still opens it or reports why it stays
    // shut.
    if (entryText.empty()) return result;
    const std::vector<std::uint8_t> request = BuildRequest(did, entryText);
    const std::vector<std::uint8_t> frame = SentFrame(request);
    log_.Add(LOG_SENT, frame.data(), frame.size());

    std::uint16_t replyLen = 0;
    // The clock is read right around the exchange, which keeps building and logging out of the
    // round-trip time.
    const auto before = clock_();
    const bool ok = connection_.Exchange(request.data(), static_cast<std::uint16_t>(request.size()), receive_.data(),
                                         receive_.size(), replyLen);
    const auto after = clock_();
    result.sent = true;
    if (!ok) {
        // The request counts as sent, but there is no received line and no beep.
        result.message = TXT_TIMEOUT;
        return result;
    }
    const double ms = std::chrono::duration<double, std::milli>(after - before).count();
    log_.Add(LOG_RECEIVED, receive_.data(), replyLen, ms);
    result.beep = true;
    return result;
}

SendResult RequestSender::SendFixed(std::uint32_t did, const std::vector<std::uint8_t>& body)
{
    SendResult result;
    if (!EnsureOpen(result)) return result;
    std::vector<std::uint8_t> request(1 + body.size());
    // The DID is the first byte: DID 5 with the Get Message body gives 05 25. The connection gets
    // these bare bytes; the frame above serves the log.
    request[0] = static_cast<std::uint8_t>(did & 0xFF);
    std::copy(body.begin(), body.end(), request.begin() + 1);
    const std::vector<std::uint8_t> frame = SentFrame(request);
    log_.Add(LOG_SENT, frame.data(), frame.size());

    std::uint16_t replyLen = 0;
    const bool ok = connection_.Exchange(request.data(), static_cast<std::uint16_t>(request.size()), receive_.data(),
                                         receive_.size(), replyLen);
    result.sent = true;
    if (!ok) {
        result.message = TXT_TIMEOUT;
        return result;
    }
    log_.Add(LOG_RECEIVED, receive_.data(), replyLen);
    result.beep = true;
    return result;
}
