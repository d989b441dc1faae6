#pragma once
// Bounded waits on a condition: WaitFor([&]{ return done; }, 2s). Never sleep on the clock
// to let something happen.

#include <chrono>
#include <thread>

namespace testsupport {

template <class Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= end) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace testsupport
