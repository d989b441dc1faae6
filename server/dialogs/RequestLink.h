#pragma once
// RequestLink: the request path of a configuration dialog, with the contract of
// CMcuSio::Transact (mailbox 0): `request` holds a ControllerRequest of `len` + 1 bytes
// ([n][DID][CTL][data]); on return `reply` holds the reply in the same layout ([0] the reply
// frame's LEN, 0 when no good reply came); nonzero when a reply came. It blocks until the link
// thread has answered or given up, so a dialog calls it from its RequestRunner's worker. A
// paused link thread serves no mailbox: nobody pauses it around these requests.
// EngineRequestLink forwards to the shell's engine; tests use ScriptedLink.
//
// Work on a RequestRunner can be cancelled between two requests, and given up at its dialog's
// end; the calls after Transact are how it sees that. Plain links are never cancelled and keep
// nothing.

#include "protocol/ControllerRequest.h"
#include "server/app/AppEngine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

class RequestLink {
public:
    virtual ~RequestLink() = default;
    virtual int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                         std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) = 0;
    // The same, given up once `stop` is requested (the dialog's end): it then returns 0 at once
    // and the answer is dropped. A link that cannot give a request up waits as Transact does.
    virtual int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                                     std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token)
    {
        return Transact(len, request, reply);
    }
    // True once the work was cancelled: every further request fails at once.
    virtual bool Cancelled() const { return false; }
    // A step that must still reach the device when the work is cancelled (a reader's scanning
    // turned back on): `request` ([n][DID][CTL][data] of `len` + 1 bytes) goes out once after
    // the work ends cancelled, unless dropped before. Kept again under `key`, it replaces the
    // step kept before.
    virtual void KeepForCancel(int /*key*/, std::span<const std::uint8_t> /*request*/, std::size_t /*len*/) {}
    virtual void DropForCancel(int /*key*/) {}
    // Steps ([n][DID][CTL][data], each `len` + 1 bytes) that must still reach the devices after
    // the caller is gone (a closed dialog's readers turned back to scanning): sent in order on a
    // thread that outlives the caller, each bounded as Transact is. A plain link sends them now.
    virtual void SendAfterClose(std::vector<KeptRequest> steps)
    {
        for (KeptRequest& k : steps) {
            std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
            Transact(k.len, k.request, reply);
        }
    }
};

class EngineRequestLink final : public RequestLink {
public:
    explicit EngineRequestLink(AppEngine& engine) : engine_(engine) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return engine_.Transact(len, request, reply);
    }
    int TransactUntilStopped(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                             std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop) override
    {
        return engine_.TransactUntilStopped(len, request, reply, std::move(stop));
    }
    void SendAfterClose(std::vector<KeptRequest> steps) override { engine_.SendAfterClose(std::move(steps)); }

private:
    AppEngine& engine_;
};
