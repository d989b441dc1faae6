#pragma once
// The user-interface queue of the runner's tests without Qt: the test thread plays the
// user-interface thread and runs what was posted when it pumps.

#include "server/dialogs/RequestRunner.h"
#include "tests/support/WaitFor.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

namespace toolstest {

class PumpedQueue final : public UiQueue {
public:
    void Post(std::function<void()> work) override
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(work));
    }
    // Runs what is posted until `until` holds; false when it did not within the limit.
    template <class Pred>
    bool PumpUntil(Pred until, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        return testsupport::WaitFor(
            [&] {
                RunPosted();
                return until();
            },
            limit);
    }
    void RunPosted()
    {
        for (;;) {
            std::function<void()> w;
            {
                std::lock_guard lock(mutex_);
                if (work_.empty()) return;
                w = std::move(work_.front());
                work_.pop_front();
            }
            w();
        }
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

} // namespace toolstest
