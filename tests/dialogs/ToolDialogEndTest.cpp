// The dialog's end offscreen: with a request in flight to a silent device, destroying the
// dialog gives the request up and joins the worker before the end steps run (in their order), a job's
// own bar is cut off, and the logic is routed back to its own link.

#include "server/dialogs/ToolDialog.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A device that never answers; a request ends when the runner gives it up.
class SilentLink final : public RequestLink {
public:
    int Transact(std::size_t len, std::span<std::uint8_t, REQUEST_BUFFER_SIZE> request,
                 std::span<std::uint8_t, REQUEST_BUFFER_SIZE> reply) override
    {
        return TransactUntilStopped(len, request, reply, {});
    }
    int TransactUntilStopped(std::size_t, std::span<std::uint8_t, REQUEST_BUFFER_SIZE>,
                             std::span<std::uint8_t, REQUEST_BUFFER_SIZE>, std::stop_token stop) override
    {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        held = true;
        cv.wait_for(lock, stop, 60s, [] { return false; });
        return 0;
    }
    std::atomic<bool> held{false};
};

class Logic final : public DialogLogic {
public:
    using DialogLogic::DialogLogic;
    int DialogId() const override { return 901; }
};

TEST(ToolDialogEnd, TheRunnerIsJoinedBeforeTheEndStepsAndTheBarIsCutOff)
{
    SilentLink silent;
    RecordingDialogHost host;
    AppStrings strings;
    Logic logic(silent, host);
    BarProgress progress;
    std::atomic<bool> jobEnded{false};
    std::vector<std::string> steps;
    {
        auto dialog = std::make_unique<ToolDialog>(logic, strings, nullptr);
        dialog->ShowProgress(progress, new QProgressBar(dialog.get()));
        dialog->AtEnd([&] { steps.push_back(jobEnded ? "after the job" : "during the job"); });
        dialog->AtEnd([&] { steps.push_back(progress.sink ? "bar still fed" : "bar cut off"); });
        EXPECT_TRUE(progress.sink);
        dialog->RunRequests(
            [&] {
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{2, 5, 0x12}, reply{};
                logic.Link().Transact(3, request, reply);
                jobEnded = true;
            },
            1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return silent.held.load(); }, 5s));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"after the job", "bar cut off"}));
    EXPECT_FALSE(progress.sink);
    EXPECT_EQ(&logic.Link(), &silent);
}

} // namespace
