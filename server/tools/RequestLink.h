#pragma once
// RequestLink: the request path of a configuration dialog, with the contract of
// CMcuSio::Transact (mailbox 0): `request` holds a ControllerRequest of `len` + 1 bytes
// ([n][DID][CTL][data]); on return `reply` holds the reply in the same layout ([0] the reply
// frame's LEN, 0 when no good reply came); nonzero when a reply came. It blocks until the link
// thread has answered or given up, so a dialog calls it from its RequestRunner's worker. A
// paused link thread serves no mailbox: nobody pauses it around these requests.
// EngineRequestLink forwards to the shell's engine; tests use ScriptedLink.

#include "protocol/ControllerRequest.h"
#include "server/app/AppEngine.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <utility>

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

private:
    AppEngine& engine_;
};
