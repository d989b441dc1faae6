#pragma once
// The process-wide values that decide when the link thread sets the controllers' clocks. The
// engine owns one; the shell sets the clock check, the clock-sync request and the two minutes;
// the link thread keeps the rest. Every field is atomic: any thread may read or set it.

#include <atomic>
#include <cstdint>

struct LinkClockState {
    // Settings/TimeCheck: set clocks at the link thread's start and periodically.
    std::atomic<bool> clockCheck{false};
    // The operator's clock command or a clock-sync minute: takes effect when the node scan
    // next wraps past node 254.
    std::atomic<bool> clockSyncRequest{false};
    // Passes that reached the polling stage while the clock check and polling were on.
    std::atomic<std::int32_t> passCounter{0};
    // While set, every polling step first sets clocks; cleared when the node scan (the node
    // search or the cursor's advance) wraps past node 254 with no clock-sync request.
    std::atomic<bool> clockSettingPending{false};
    // Settings/UpdateRTC1 and UpdateRTC2: minutes after midnight; both 0: none.
    std::atomic<std::int32_t> syncMinute1{0};
    std::atomic<std::int32_t> syncMinute2{0};
    // The clock-sync minute that last made a request; -1 at start-up.
    std::atomic<std::int32_t> lastMatchedMinute{-1};
};
