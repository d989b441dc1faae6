// The dialog's end offscreen: with a request in flight to a silent device, destroying the
// dialog gives the request up and joins the worker before the end steps run (in their order),
// a job's own bar is cut off, and the logic is routed back to its own link. Until then the job's
// own steps move that bar and the status line beside it. A window made as ToolWindow ends its
// jobs, and those of the dialogs inside it, before its own members go.

#include "server/dialogs/ToolDialog.h"
#include "server/dialogs/ToolWindow.h"

#include "tests/support/RecordingDialogHost.h"
#include "tests/support/QtPump.h"
#include "tests/support/SilentLink.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include <atomic>
#include <chrono>

using namespace std::chrono_literals;

namespace {

class Logic final : public DialogLogic {
public:
    using DialogLogic::DialogLogic;
    int DialogId() const override { return 901; }
};

TEST(ToolDialogEnd, TheRunnerIsJoinedBeforeTheEndStepsAndTheBarIsCutOff)
{
    testsupport::SilentLink silent;
    RecordingDialogHost host;
    AppStrings strings;
    Logic logic(silent, host);
    BarProgress progress;
    std::atomic<bool> jobEnded{false};
    std::vector<std::string> steps;
    {
        auto dialog = std::make_unique<ToolDialog>(logic, strings, nullptr);
        dialog->ShowProgress(progress, new QProgressBar(dialog.get()), new QLabel(dialog.get()));
        dialog->AtEnd([&] { steps.push_back(jobEnded ? "after the job" : "during the job"); });
        dialog->AtEnd([&] { steps.push_back(progress.sink || progress.textSink ? "bar still fed" : "bar cut off"); });
        EXPECT_TRUE(progress.sink);
        dialog->RunRequests(
            [&] {
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{2, 5, 0x12}, reply{};
                logic.Link().Transact(3, request, reply);
                jobEnded = true;
            },
            1);
        ASSERT_TRUE(testsupport::WaitFor([&] { return silent.arrived.load(); }, 5s));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"after the job", "bar cut off"}));
    EXPECT_FALSE(progress.sink);
    EXPECT_EQ(&logic.Link(), &silent);
}

// A member that says when it goes.
struct Member {
    std::atomic<bool>& gone;
    ~Member() { gone = true; }
};

// A window with a page inside it; both jobs wait on a silent device, then look at the window's member.
class PagedWindow : public ToolDialog {
public:
    PagedWindow(Logic& logic, Logic& pageLogic, const AppStrings& strings, std::atomic<bool>& gone,
                std::atomic<int>& sawGone)
        : ToolDialog(logic, strings, nullptr), member_{gone}, page_(new ToolDialog(pageLogic, strings, this))
    {
        for (auto [dialog, l] : {std::pair<ToolDialog*, Logic*>{this, &logic}, {page_, &pageLogic}})
            dialog->RunRequests(
                [this, l, &sawGone] {
                    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> request{2, 5, 0x12}, reply{};
                    l->Link().Transact(3, request, reply);
                    if (member_.gone) ++sawGone;
                },
                1);
    }

protected:
    ~PagedWindow() override = default;

private:
    Member member_;
    ToolDialog* page_;
};

TEST(ToolDialogEnd, AWindowsJobsAndItsPagesEndBeforeItsMembersGo)
{
    testsupport::SilentLink silent, pageSilent;
    RecordingDialogHost host, pageHost;
    AppStrings strings;
    Logic logic(silent, host), pageLogic(pageSilent, pageHost);
    std::atomic<bool> gone{false};
    std::atomic<int> sawGone{0};
    {
        ToolWindow<PagedWindow> window(logic, pageLogic, strings, gone, sawGone);
        ASSERT_TRUE(testsupport::WaitFor([&] { return silent.arrived.load() && pageSilent.arrived.load(); }, 5s));
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(sawGone, 0);
}

TEST(ToolDialogEnd, AJobsOwnStepsMoveTheBarAndSetItsLine)
{
    testsupport::SilentLink silent;
    RecordingDialogHost host;
    AppStrings strings;
    Logic logic(silent, host);
    BarProgress progress;
    ToolDialog dialog(logic, strings, nullptr);
    auto* bar = new QProgressBar(&dialog);
    auto* line = new QLabel(&dialog);
    dialog.ShowProgress(progress, bar, line);
    dialog.RunRequests(
        [&] {
            progress.SetRange(4);
            progress.Step();
            progress.SetText("Index :001");
            progress.MoveTo(9);   // no further than the end
        },
        0);
    ASSERT_TRUE(PumpUntil([&] { return !dialog.Busy() && line->text() == "Index :001" && bar->value() == 4; }));
    EXPECT_EQ(bar->maximum(), 4);
    EXPECT_EQ(progress.Value(), 4);
}

} // namespace
