#pragma once
// A clock that stands where a test puts it.

#include "platform/Clock.h"

#include <mutex>

namespace platform {

class FakeClock final : public Clock {
public:
    explicit FakeClock(const LocalTime& t = {}) : now_(t) {}
    LocalTime Now() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void Set(const LocalTime& t)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ = t;
    }

private:
    mutable std::mutex mutex_;
    LocalTime now_;
};

} // namespace platform
