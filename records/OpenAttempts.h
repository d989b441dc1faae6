#pragma once
// How often a shared file is tried before a writer gives up, and the pause between tries.
// Every open of a message or attendance file is bounded this way.

#include <chrono>
#include <functional>
#include <thread>

struct OpenAttempts {
    int count = 1;
    std::chrono::milliseconds pause{0};
    // A message file that opens while another writer holds it: how long an attempt waits for
    // the writers' lock (in steps of MESSAGE_LOCK_POLL) before it fails. 0 for writers that
    // hold "McuMsgServer", which no other holder can be inside an append.
    std::chrono::milliseconds lockWait{0};
};

// The step of an attempt's wait for the writers' lock.
inline constexpr std::chrono::milliseconds MESSAGE_LOCK_POLL{1};

// The pause after a failed attempt; tests pass one that only counts.
using RetrySleep = std::function<void(std::chrono::milliseconds)>;

inline void RealSleep(std::chrono::milliseconds d)
{
    std::this_thread::sleep_for(d);
}
