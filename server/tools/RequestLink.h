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

class RequestLink {
public:
    virtual ~RequestLink() = default;
    virtual int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                         std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) = 0;
};

class EngineRequestLink final : public RequestLink {
public:
    explicit EngineRequestLink(AppEngine& engine) : engine_(engine) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return engine_.Transact(len, request, reply);
    }

private:
    AppEngine& engine_;
};
