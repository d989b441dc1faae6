#pragma once
// A semaphore waiter that records the bound each wait was given and waits at most `cap` of it
// (none set: the whole bound), so that a test asserts the bound instead of waiting it out.

#include "platform/NamedSemaphore.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace testsupport {

class SemaphoreBounds {
public:
    platform::SemaphoreWaiter Waiter()
    {
        return [this](platform::NamedSemaphore& s, std::chrono::milliseconds bound) {
            {
                std::lock_guard lock(mutex_);
                bounds_.push_back(bound);
            }
            return s.Wait(std::min(bound, cap.load()));
        };
    }
    std::atomic<std::chrono::milliseconds> cap{std::chrono::milliseconds::max()};
    std::vector<std::chrono::milliseconds> Bounds() const
    {
        std::lock_guard lock(mutex_);
        return bounds_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::chrono::milliseconds> bounds_;
};

} // namespace testsupport
