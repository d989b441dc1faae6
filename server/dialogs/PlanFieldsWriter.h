#pragma once
// The one way the shell changes the network plan in the ShareBlock (the network plan dialog's
// OK, the reader tables' OK, a plan file's load): only while the link thread has acknowledged
// a pause, so no client request is routed by a half-written table and no reader's event is
// laid out by a kind that changed under it. The pause is counted and always released.

#include "server/dialogs/ToolStrings.h"
#include "server/app/AppEngine.h"
#include "server/engine/ShareBlock.h"
#include "server/dialogs/DialogHost.h"

#include <chrono>
#include <functional>

// How long a change waits for the link thread: one exchange at most (a pass in the form of
// the network controllers ends its readers' loop when a pause is asked for).
inline constexpr std::chrono::milliseconds PLAN_PAUSE_WAIT{5000};

enum class PlanWrite {
    Written,
    NotPaused,   // the pause was not acknowledged in its bound: nothing written
    NoBlock,     // the engine is not started: nothing written
};

// Runs `write` on the engine's block while the link thread is paused; with a host, the wait for
// the pause is its modal wait (LinkPause.h).
PlanWrite WritePlanFields(AppEngine& engine, const std::function<void(ShareBlock&)>& write,
                          std::chrono::milliseconds wait = PLAN_PAUSE_WAIT, DialogHost* host = nullptr);
