#pragma once
// One 537Server at a time. The instance lock (the named semaphore "VelmorInstance", held for
// the program's whole run) is taken first thing at start-up, so a second copy is turned away
// even while the first is still before its engine start; the existence of "VelmorSemaphore"
// (a running engine) turns it away too. Both are held through OFD locks, so a server that
// was killed leaves nothing that stops the next start.
//
// A turned-away copy brings the running server's window up through the window directory.
// User-interface thread.

#include "platform/NamedSemaphore.h"

#include <memory>
#include <string_view>

inline constexpr std::string_view INSTANCE_LOCK_NAME = "VelmorInstance";
inline constexpr std::string_view RUNNING_ENGINE_OBJECT = "VelmorSemaphore";

class InstanceGuard {
public:
    // True when this copy may run: it now holds the instance lock. False when another server
    // holds it or runs its engine (or the lock cannot be made).
    bool Acquire();
    // Gives the lock back (also when the guard goes).
    void Release();
    bool Held() const { return lock_ != nullptr; }

    // Asks the window titled exactly `title` to show itself restored if minimised and come to
    // the front. True when a window was found and told.
    static bool BringUpRunning(std::string_view title);

private:
    std::unique_ptr<platform::NamedSemaphore> lock_;
};
