/*
 * Forks a child for each trial so that a save can be cut off between two of its steps while the
 * test process lives on to look at the files left behind. A hook set in the child counts steps
 * down and kills at zero; the parent polls for the child's end and sorts it into killed, completed
 * or lost. The upper functions repeat this with a growing step number until a child finishes by
 * itself, and tally the states the kills left.
 */
#include "tests/support/SaveKill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

namespace {

constexpr auto kChildLimit = std::chrono::seconds(20);
// Bounds the search: a save still being killed at step 256 ends it with -1.
constexpr int kMaxSteps = 256;

// The child's own copies after the fork.
int g_stepsLeft = 0;
std::optional<platform::SaveStep> g_only;

void KillAtCountedStep(platform::SaveStep step, const std::filesystem::path&)
{
    if (g_only && *g_only != step) return;
    // With `step` 3 the count goes 2, 1, 0 and the third matching step kills. SIGKILL cannot be
    // caught, so no destructor or flush tidies up first.
    if (--g_stepsLeft == 0) ::kill(::getpid(), SIGKILL);
}

} // namespace

SaveEnd RunSaveKilledAt(const std::function<void()>& save, int step, std::optional<platform::SaveStep> only)
{
    const pid_t pid = ::fork();
    if (pid < 0) return SaveEnd::Lost;
    if (pid == 0) {
        g_stepsLeft = step;
        g_only = only;
        platform::SetSaveStepHook(&KillAtCountedStep);
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or print twice.
        save();
        ::_exit(0);
    }
    const auto end = std::chrono::steady_clock::now() + kChildLimit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return SaveEnd::Killed;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SaveEnd::Completed : SaveEnd::Lost;
        }
        if (r < 0) return SaveEnd::Lost;
        if (std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return SaveEnd::Lost;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int KillAtEachSaveStep(const std::function<void()>& save, const std::function<void(int step)>& check)
{
    for (int step = 1; step <= kMaxSteps; ++step) {
        switch (RunSaveKilledAt(save, step)) {
        case SaveEnd::Killed: check(step); break;
        // A save of 4 steps is killed in children 1 to 4; the fifth completes, giving 4.
        case SaveEnd::Completed: check(0); return step - 1;
        case SaveEnd::Lost: return -1;
        }
    }
    return -1;
}

std::vector<int> StatesLeftByKills(const std::function<void()>& save, const std::function<SavedState()>& state,
                                   const std::vector<SavedState>& allowed, const std::function<void()>& restore)
{
    std::vector<int> seen(allowed.size(), 0);
    const int steps = KillAtEachSaveStep(save, [&](int step) {
        const SavedState now = state();
        const auto it = std::find(allowed.begin(), allowed.end(), now);
        if (step == 0) {
            EXPECT_FALSE(allowed.empty() || now != allowed.back()) << "the completed save left another state";
        } else if (it == allowed.end()) {
            ADD_FAILURE() << "a kill at step " << step << " left a state not allowed: " << ::testing::PrintToString(now);
        } else {
            ++seen[static_cast<std::size_t>(it - allowed.begin())];
        }
        // Comes after the state is read, and puts the files back for the next child.
        restore();
    });
    EXPECT_GT(steps, 0) << "the save reached no step";
    return seen;
}

} // namespace testsupport
