#pragma once
// A RequestLink whose device never answers: a request waits (60 s at most) until the runner
// gives it up; the steps a job kept for after the close are recorded. Any thread.

#include "server/dialogs/RequestLink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace testsupport {

class SilentLink final : public RequestLink {
public:
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return TransactUntilStopped(len, request, reply, {});
    }
    int TransactUntilStopped(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                             std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply, std::stop_token stop) override
    {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        arrived = true;
        cv.wait_for(lock, stop, std::chrono::seconds(60), [] { return false; });
        reply[0] = 0;
        return 0;
    }
    void SendAfterClose(std::vector<KeptRequest> steps) override { afterClose = std::move(steps); }
    std::atomic<bool> arrived{false};
    std::vector<KeptRequest> afterClose;
};

} // namespace testsupport
