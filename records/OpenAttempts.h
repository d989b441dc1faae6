#pragma once
// How often a shared file is tried before a writer gives up, and the pause between tries.
// Every open of a message or attendance file is bounded this way.

#include <chrono>
#include <functional>
#include <thread>

struct OpenAttempts {
    int count = 1;
    std::chrono::milliseconds pause{0};
};

// The pause after a failed attempt; tests pass one that only counts.
using RetrySleep = std::function<void(std::chrono::milliseconds)>;

inline void RealSleep(std::chrono::milliseconds d)
{
    std::this_thread::sleep_for(d);
}
