// The request path of the server's own dialogs: one request at a time through mailbox 0.

#include "server/engine/CMcuSio.h"

#include "protocol/ControllerFrame.h"
#include "server/engine/LinkTimeouts.h"

#include <algorithm>
#include <cstring>

namespace {

// The wait cursor for one scope.
class WaitCursor {
public:
    explicit WaitCursor(EngineNotifier& n) : n_(n) { n_.SetWaitCursor(true); }
    ~WaitCursor() { n_.SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    EngineNotifier& n_;
};

// Bytes of a mailbox from its position 1 (length, then data).
constexpr std::size_t MAILBOX_BODY = sizeof(Mailbox) - 1;

} // namespace

int CMcuSio::Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                      std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop)
{
    WaitCursor cursor(*notifier_);
    // The view and the objects stay while a request uses them (Stop releases them exclusively).
    std::shared_lock life(lifeMutex_);
    if (len < FRAME_MIN_BODY || len > FRAME_MAX_BODY) return 0;
    if (!share_ || !threadEvent_ || !serverEvent_ || !requestSemaphore_ || !threadRunning_.load()) return 0;
    if (stopping_.load() || !TakeRequestSemaphore(stop)) return 0;

    // A request given up before is still in the mailbox until the link thread has answered it:
    // its answer must not be read as this one's.
    if (!WaitMailbox0Answered(answerWait_, stop)) {
        requestSemaphore_->Release();
        return 0;
    }
    mailbox0GivenUp_.store(false);
    request[0] = static_cast<std::uint8_t>(len);
    auto* box = reinterpret_cast<std::uint8_t*>(&share_->mailbox[0]);
    std::memcpy(box + 1, request.data(), len + 1);
    share_->SetMailboxState(0, MAILBOX_REQUEST);
    threadEvent_->Set();

    int result = 0;
    if (WaitMailbox0Answered(answerWait_, stop)) {
        const std::uint8_t replyLen = box[1];
        // LEN + 1 bytes; the mailbox ends after 255 of them, so for LEN 255 the last reads 0.
        const std::size_t want = static_cast<std::size_t>(replyLen) + 1;
        const std::size_t n = std::min(want, MAILBOX_BODY);
        std::memcpy(reply.data(), box + 1, n);
        if (want > n) reply[n] = 0;
        result = replyLen != 0 ? 1 : 0;
    } else {
        mailbox0GivenUp_.store(true);
    }
    requestSemaphore_->Release();
    return result;
}

bool CMcuSio::TakeRequestSemaphore(const std::stop_token& stop)
{
    if (!stop.stop_possible()) return platform::WaitWithin(semaphoreWait_, *requestSemaphore_, REQUEST_SEMAPHORE_WAIT);
    const auto deadline = std::chrono::steady_clock::now() + REQUEST_SEMAPHORE_WAIT;
    for (;;) {
        if (stop.stop_requested() || stopping_.load()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) return false;
        if (platform::WaitWithin(semaphoreWait_, *requestSemaphore_, std::min(left, REQUEST_SEMAPHORE_SLICE))) return true;
    }
}

bool CMcuSio::WaitMailbox0Answered(std::chrono::milliseconds bound, const std::stop_token& stop)
{
    // The caller's abandonment, and Stop, end the wait at once.
    std::stop_callback wake(stop, [this] { serverEvent_->Set(); });
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Judged by the mailbox state, not by the event alone: an old set of the event does not
    // end the wait early.
    for (;;) {
        if (share_->MailboxState(0) != MAILBOX_REQUEST) return true;
        if (!threadRunning_.load() || stopping_.load() || stop.stop_requested()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) return false;
        serverEvent_->Wait(std::min(left, SERVER_EVENT_SLICE));
    }
}
