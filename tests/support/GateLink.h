#pragma once
// A RequestLink that holds each request at a gate while it is shut, then hands it to the inner
// link; it counts the requests that arrived and those held now. Any thread.

#include "server/dialogs/RequestLink.h"

#include <condition_variable>
#include <mutex>

namespace toolstest {

class GateLink final : public RequestLink {
public:
    explicit GateLink(RequestLink& inner, bool open = false) : inner_(inner), open_(open) {}
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        {
            std::unique_lock lock(mutex_);
            ++arrived_;
            ++held_;
            cv_.wait(lock, [this] { return open_; });
            --held_;
        }
        return inner_.Transact(len, request, reply);
    }
    void Shut()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    int Arrived() const
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }
    int Held() const
    {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    RequestLink& inner_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool open_;
    int arrived_ = 0;
    int held_ = 0;
};

} // namespace toolstest
