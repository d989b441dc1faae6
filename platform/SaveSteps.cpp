/*
 * Keeps the hook in an atomic pointer that ReachSaveStep loads once, so the pointer tested is the
 * one called.
 */
#include "platform/SaveSteps.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<SaveStepHook> g_hook{nullptr};
}

void SetSaveStepHook(SaveStepHook hook) { g_hook.store(hook); }

void ReachSaveStep(SaveStep step, const std::filesystem::path& target)
{
    if (const SaveStepHook hook = g_hook.load(std::memory_order_relaxed)) hook(step, target);
}

} // namespace platform
