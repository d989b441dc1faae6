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
                      std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply)
{
    WaitCursor cursor(*notifier_);
    // The view and the objects stay while a request uses them (Stop releases them exclusively).
    std::shared_lock life(lifeMutex_);
    if (len < FRAME_MIN_BODY || len > FRAME_MAX_BODY) return 0;
    if (!share_ || !threadEvent_ || !serverEvent_ || !requestSemaphore_ || !threadRunning_.load()) return 0;
    if (!platform::WaitWithin(semaphoreWait_, *requestSemaphore_, REQUEST_SEMAPHORE_WAIT)) return 0;

    request[0] = static_cast<std::uint8_t>(len);
    auto* box = reinterpret_cast<std::uint8_t*>(&share_->mailbox[0]);
    std::memcpy(box + 1, request.data(), len + 1);
    share_->SetMailboxState(0, MAILBOX_REQUEST);
    threadEvent_->Set();

    // Judged by the mailbox state, not by the event alone: an old set of the event does not
    // end the wait early, and a thread that stops running does.
    bool answered = false;
    for (;;) {
        serverEvent_->Wait(SERVER_EVENT_SLICE);
        if (share_->MailboxState(0) == MAILBOX_DONE) {
            answered = true;
            break;
        }
        if (!threadRunning_.load()) break;
    }

    int result = 0;
    if (answered) {
        const std::uint8_t replyLen = box[1];
        // LEN + 1 bytes; the mailbox ends after 255 of them, so for LEN 255 the last reads 0.
        const std::size_t want = static_cast<std::size_t>(replyLen) + 1;
        const std::size_t n = std::min(want, MAILBOX_BODY);
        std::memcpy(reply.data(), box + 1, n);
        if (want > n) reply[n] = 0;
        result = replyLen != 0 ? 1 : 0;
    }
    requestSemaphore_->Release();
    return result;
}
