// The link thread's mailboxes: mailbox 0 for the server's own dialogs, 1 to 19 for client
// programs, each answered in turn, and the clients' events opened while they are present.
//
// Everything in a mailbox is written by another program: the length is checked before it is
// used, the request is copied out once, and the engine's event handles are its own (the block
// only mirrors them), so no number a client writes there is ever closed or set.

#include "server/engine/CMcuSio.h"

#include "protocol/ControllerFrame.h"
#include "server/engine/LinkTimeouts.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t MAILBOX_BODY = sizeof(Mailbox) - 1;   // from position 1: length, data
// Reply bytes kept from the receive buffer's LEN byte on: LEN, DID, reply code, data.
constexpr std::uint8_t REPLY_MIN_LEN = 2;

} // namespace

bool CMcuSio::ServeMailboxes()
{
    bool served = false;
    for (std::size_t i = 0; i < SHARE_USERS; ++i) {
        if (i > 0) UpdateClientEvent(i);
        if (share_->MailboxState(i) != MAILBOX_REQUEST) continue;
        served = true;
        AnswerMailbox(i);
        SignalUser(i);
    }
    return served;
}

void CMcuSio::ServeMailboxesBetween()
{
    // A pause asked for meanwhile means no exchange until it is acknowledged and over.
    if (!pause_.load()) ServeMailboxes();
}

namespace {

// The client's event; null when the client has not made it.
std::unique_ptr<platform::NamedEvent> OpenClientEvent(std::size_t i)
{
    char name[sizeof PELOX_USER_EVENT_FMT + 8];
    std::snprintf(name, sizeof name, PELOX_USER_EVENT_FMT, static_cast<int>(i));
    return platform::NamedEvent::Open(name);
}

} // namespace

void CMcuSio::UpdateClientEvent(std::size_t i)
{
    auto& ev = clientEvents_[i];
    const bool present = share_->UserPresent(i);
    if (!present && ev) ev.reset();
    else if (present && !ev) ev = OpenClientEvent(i);
    MirrorClientEvent(i);
}

void CMcuSio::MirrorClientEvent(std::size_t i)
{
    const std::int32_t mirror = clientEvents_[i] ? SHARE_USER_EVENT_MIRROR + static_cast<std::int32_t>(i) : 0;
    std::atomic_ref<std::int32_t>(share_->userEvent[i]).store(mirror, std::memory_order_relaxed);
}

void CMcuSio::AnswerMailbox(std::size_t i)
{
    auto* box = reinterpret_cast<std::uint8_t*>(&share_->mailbox[i]);
    const std::uint8_t n = box[1];

    // A length that leaves no DID and CTL, or whose LEN byte would wrap, is not sent.
    bool good = false;
    if (n >= FRAME_MIN_BODY && n <= FRAME_MAX_BODY) {
        std::array<std::uint8_t, FRAME_MAX_BODY> payload{};
        std::memcpy(payload.data(), box + 2, n);
        // A stop, or a dialog that gave its request up, cuts the attempts short; the request is
        // then answered with length 0.
        for (int attempt = 0; attempt < REQUEST_ATTEMPTS && !good && !StopRequested() && !RequestGivenUp(i); ++attempt)
            good = Exchange(payload.data(), n) == 1;
    }

    // Cleared first, so that a short answer shows nothing of an older one.
    std::memset(box + 1, 0, MAILBOX_BODY);
    const std::uint8_t len = rx_[1];
    if (good && len >= REPLY_MIN_LEN) std::memcpy(box + 1, rx_.data() + 1, static_cast<std::size_t>(len) - 1);
    share_->SetMailboxState(i, MAILBOX_DONE);
}

void CMcuSio::SignalUser(std::size_t i)
{
    if (i == 0) {
        if (serverEvent_) serverEvent_->Set();
        return;
    }
    auto& ev = clientEvents_[i];
    // The waiting side is gone: a client that made its event anew since is opened again.
    if (ev && !ev->Set()) {
        ev = OpenClientEvent(i);
        if (ev) ev->Set();
        MirrorClientEvent(i);
    }
}

void CMcuSio::CloseClientEvents()
{
    for (std::size_t i = 1; i < SHARE_USERS; ++i) {
        clientEvents_[i].reset();
        if (share_) MirrorClientEvent(i);
    }
}
