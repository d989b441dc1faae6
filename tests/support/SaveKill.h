#pragma once
// A save killed at a chosen step: `save` runs in a forked child that sends itself SIGKILL when
// its saves reach their n-th step (platform/SaveSteps), the way a crash or a kill from outside
// would stop it there. Fork before the test starts any thread.

#include "platform/SaveSteps.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// What a kill may leave, as text (the values of a profile's keys, say).
using SavedState = std::vector<std::string>;

// KillAtEachSaveStep with `state()` read after each kill and after the completed save: a kill
// must leave one of `allowed`, the completed save the last of them (a test failure otherwise);
// `restore` puts the files back as they were before the save. How often each allowed state
// was left by a kill, in the order of `allowed`.
std::vector<int> StatesLeftByKills(const std::function<void()>& save, const std::function<SavedState()>& state,
                                   const std::vector<SavedState>& allowed, const std::function<void()>& restore);

} // namespace testsupport
