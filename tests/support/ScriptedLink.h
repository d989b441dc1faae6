#pragma once
// ScriptedLink: a RequestLink that answers from a script. Each step is the request expected
// (in the request layout, "[n] DID CTL data" as hex) and the reply to give (reply layout,
// "[LEN] DID code data" as hex), or silence (empty: no reply). A request that differs from
// the next step, or comes when the script is used up, fails the test and gets no reply. Every
// request is kept in `log`. Any thread.

#include "server/dialogs/RequestLink.h"
#include "tests/support/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class ScriptedLink final : public RequestLink {
public:
    ScriptedLink& Expect(std::string requestHex, std::string replyHex = {})
    {
        std::lock_guard lock(mutex_);
        script_.push_back({Normal(requestHex), std::move(replyHex)});
        return *this;
    }

    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        std::lock_guard lock(mutex_);
        const std::string sent = ToHex(request.data(), std::min(len + 1, request.size()));
        log.push_back(sent);
        std::fill(reply.begin(), reply.end(), 0);
        if (next_ >= script_.size()) {
            ADD_FAILURE() << "unexpected request " << sent;
            return 0;
        }
        const Step& step = script_[next_++];
        if (sent != step.request) {
            ADD_FAILURE() << "request " << next_ << ": sent " << sent << ", expected " << step.request;
            return 0;
        }
        const std::vector<std::uint8_t> bytes = FromHex(step.reply);
        if (bytes.empty()) return 0;
        std::copy_n(bytes.begin(), std::min(bytes.size(), reply.size()), reply.begin());
        return 1;
    }

    // Every step of the script was used.
    bool Done() const
    {
        std::lock_guard lock(mutex_);
        return next_ == script_.size();
    }
    std::size_t Remaining() const
    {
        std::lock_guard lock(mutex_);
        return script_.size() - next_;
    }

    std::vector<std::string> log;

private:
    struct Step {
        std::string request;
        std::string reply;
    };
    static std::string Normal(const std::string& hex) { return ToHex(FromHex(hex)); }

    mutable std::mutex mutex_;
    std::vector<Step> script_;
    std::size_t next_ = 0;
};

} // namespace testsupport
