#pragma once
// What the tools' tests and tools over the real engine share: the request link straight to a
// CMcuSio's Transact, and a sleeper that never waits.

#include "server/engine/CMcuSio.h"
#include "server/road/LinkSleeper.h"
#include "server/tools/RequestLink.h"

class SioLink final : public RequestLink {
public:
    explicit SioLink(CMcuSio& sio) : sio_(sio) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return sio_.Transact(len, request, reply);
    }

private:
    CMcuSio& sio_;
};

class NoWait final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds) override {}
};
