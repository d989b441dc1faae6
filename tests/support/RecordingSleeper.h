#pragma once
// A LinkSleeper that keeps the pauses asked for instead of sleeping.

#include "server/road/LinkSleeper.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace toolstest {

class RecordingSleeper final : public LinkSleeper {
public:
    void Sleep(std::chrono::milliseconds d) override
    {
        std::lock_guard lock(mutex_);
        pauses.push_back(d);
    }
    std::vector<std::chrono::milliseconds> pauses;

private:
    std::mutex mutex_;
};

} // namespace toolstest
