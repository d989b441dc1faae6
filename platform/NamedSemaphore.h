#pragma once
// A named semaphore of count 1, maximum 1 ("VelmorSemaphore", "McuMsgServer").
//
// Taking it holds an OFD write lock on the object's file, so a holder that dies releases it
// at once. Handles of one process exclude each other as well as other processes do, and so
// do threads sharing one handle. Any thread may release a handle that holds it.

#include "platform/detail/UniqueFd.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class NamedSemaphore {
public:
    // Creates the semaphore, or opens it when it exists; null on failure.
    static std::unique_ptr<NamedSemaphore> Create(std::string_view name);
    // Opens an existing semaphore; null when no live handle to it exists.
    static std::unique_ptr<NamedSemaphore> Open(std::string_view name);
    ~NamedSemaphore();

    // Takes the semaphore within the time-out; true when taken.
    bool Wait(std::chrono::milliseconds timeout);
    // Takes it only when free now.
    bool TryWait() { return Wait(std::chrono::milliseconds(0)); }
    // Gives it back; false (and nothing happens) when this handle does not hold it.
    bool Release();

private:
    explicit NamedSemaphore(detail::UniqueFd fd);
    detail::UniqueFd fd_;   // the object's file: presence lock, and the taken lock while held
    // Threads sharing this handle take turns: one at a time holds it or is trying to take it.
    std::mutex mutex_;
    std::condition_variable freed_;
    bool held_ = false;
    bool taking_ = false;
};

// How a caller waits for a semaphore within its bound. Empty: the handle's own timed Wait; a
// test passes one that records the bound and answers at once, so no test waits a bound out.
using SemaphoreWaiter = std::function<bool(NamedSemaphore&, std::chrono::milliseconds)>;

// Waits through `waiter`, or the handle's own Wait when it is empty.
inline bool WaitWithin(const SemaphoreWaiter& waiter, NamedSemaphore& s, std::chrono::milliseconds bound)
{
    return waiter ? waiter(s, bound) : s.Wait(bound);
}

} // namespace platform
