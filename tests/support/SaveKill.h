#pragma once
// A save killed at a chosen step: `save` runs in a forked child that sends itself SIGKILL when
// its saves reach their n-th step (platform/SaveSteps), the way a crash or a kill from outside
// would stop it there. Fork before the test starts any thread.

#include "platform/SaveSteps.h"

#include <functional>
#include <optional>

namespace testsupport {

enum class SaveEnd { Killed, Completed, Lost };   // Lost: no proper end within the bound

// Runs `save` in a child killed at the `step`-th step (from 1) of the kind `only` (any kind
// when not given).
SaveEnd RunSaveKilledAt(const std::function<void()>& save, int step,
                        std::optional<platform::SaveStep> only = std::nullopt);

// Kills `save` at its first step, then at its second, and so on, calling `check(step)` after
// each kill, until a child runs the save to its end; `check(0)` then sees the completed save.
// The number of steps killed at; -1 when a child was lost.
int KillAtEachSaveStep(const std::function<void()>& save, const std::function<void(int step)>& check);

} // namespace testsupport
