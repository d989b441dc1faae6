#pragma once
// A named auto-reset event ("McuThreadEvent", "PeloxUser00Event", "PeloxUser%02dEvent").
//
// The waiting side creates it and binds a datagram socket in the runtime folder; any
// process that opens it may set it. Set sends one byte; Wait polls the socket with a
// time-out and drains it, so a set made before the wait is not lost and several sets
// before one wait count as one (auto-reset).

#include "platform/detail/UniqueFd.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class NamedEvent {
public:
    // The waiting side: creates the event (not set); null on failure or when a live
    // creator already holds that name.
    static std::unique_ptr<NamedEvent> Create(std::string_view name);
    // The setting side: null when the event does not exist (no live creator).
    static std::unique_ptr<NamedEvent> Open(std::string_view name);
    ~NamedEvent();

    // Sets the event; never blocks. False when the waiting side is gone. Any thread.
    bool Set();
    // Creator only (false for an opened event): true when the event was set within the
    // time-out; resets it. One waiting thread at a time.
    bool Wait(std::chrono::milliseconds timeout);

private:
    NamedEvent() = default;
    std::string sockPath_;  // RuntimeDir()/<name>.sock
    detail::UniqueFd lockFd_;   // the object's file: presence lock; the creator's lock for the waiting side
    detail::UniqueFd sockFd_;   // bound socket (creator) or a sender connected to it
    bool creator_ = false;
};

} // namespace platform
