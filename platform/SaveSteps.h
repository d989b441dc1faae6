#pragma once
// The points of a save that a crash can fall between. Every save of platform/AtomicFile reports
// them to one process-wide hook, so that a test can stop a save in a child process at a chosen
// point and look at what a kill there leaves.
// The program sets no hook.

#include <filesystem>

namespace platform {

enum class SaveStep {
    Created,   // the new file exists, still empty
    Written,   // the new file holds the whole content, synced
    InPlace,   // the new content has its target's name
};

using SaveStepHook = void (*)(SaveStep step, const std::filesystem::path& target);

// Sets the hook (nullptr: none). Set it before any save starts; it is called on the saving thread.
void SetSaveStepHook(SaveStepHook hook);
// Tells the hook, if any, that the save of `target` has reached `step`.
void ReachSaveStep(SaveStep step, const std::filesystem::path& target);

} // namespace platform
