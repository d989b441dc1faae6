// RequestRunner: requests in order on the worker, host calls on the user-interface thread while
// the worker waits, cancelling between requests, and a shut-down that never hangs on a host
// call the user-interface thread will not run any more.

#include "server/dialogs/RequestRunner.h"

#include "tests/support/SilentLink.h"
#include "tests/support/Hex.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/WaitFor.h"
#include "tests/support/PumpedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>

using namespace std::chrono_literals;
using testsupport::ScriptedLink;
using testsupport::WaitFor;
using toolstest::PumpedQueue;

namespace {

// A host that notes on which thread each box was shown.
class ThreadHost final : public DialogHost {
public:
    void ShowMessage(int id, std::vector<std::string>, MessageIcon) override
    {
        shown.push_back(id);
        threads.push_back(std::this_thread::get_id());
    }
    void Beep() override {}
    bool RunDialog(DialogLogic&) override { return false; }
    std::string OpenFileName(std::string_view) override { return {}; }
    std::string SaveFileName(std::string_view, std::string_view) override { return {}; }
    std::string FolderName(std::string_view, std::string_view) override { return {}; }
    std::vector<int> shown;
    std::vector<std::thread::id> threads;
};

std::array<std::uint8_t, REQUEST_BUFFER_SIZE> Request(std::uint8_t node)
{
    return {2, node, 0x1C};
}

} // namespace

TEST(RequestRunner, RequestsInOrderHostCallsOnTheUserInterfaceThread)
{
    ScriptedLink link;
    link.Expect("02 01 1C", "04 01 03").Expect("02 02 1C").Expect("02 03 1C", "04 03 03");
    PumpedQueue ui;
    ThreadHost host;
    RequestRunner runner(ui, link, host);
    std::vector<std::pair<int, int>> progress;
    bool finished = false;
    std::thread::id workerThread;
    ASSERT_TRUE(runner.Start(
        [&] {
            workerThread = std::this_thread::get_id();
            for (std::uint8_t node = 1; node <= 3; ++node) {
                auto req = Request(node);
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                if (!runner.Link().Transact(2, req, reply)) runner.Host().ShowMessage(10007);
            }
        },
        3, {[&](int done, int total) { progress.emplace_back(done, total); }, [&] { finished = true; }}));
    EXPECT_FALSE(runner.Start([] {}, 0, {}));   // one job at a time
    ASSERT_TRUE(ui.PumpUntil([&] { return finished; }));
    EXPECT_TRUE(link.Done());
    EXPECT_FALSE(runner.Busy());
    ASSERT_EQ(host.shown, std::vector<int>{10007});
    EXPECT_EQ(host.threads[0], std::this_thread::get_id());
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
}

TEST(RequestRunner, CancelStopsBetweenRequestsAndSilencesTheHost)
{
    ScriptedLink link;
    link.Expect("02 01 1C", "04 01 03");
    PumpedQueue ui;
    RecordingDialogHost host;
    RequestRunner runner(ui, link, host);
    std::atomic<bool> firstDone{false}, goOn{false};
    std::vector<int> results;
    bool finished = false;
    runner.Start(
        [&] {
            for (std::uint8_t node = 1; node <= 3; ++node) {
                auto req = Request(node);
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                results.push_back(runner.Link().Transact(2, req, reply));
                if (node == 1) {
                    firstDone = true;
                    while (!goOn) std::this_thread::sleep_for(1ms);
                }
                if (!results.back()) runner.Host().ShowMessage(10007);
            }
        },
        3, {nullptr, [&] { finished = true; }});
    ASSERT_TRUE(WaitFor([&] { return firstDone.load(); }, 5s));
    runner.Cancel();
    goOn = true;
    ASSERT_TRUE(ui.PumpUntil([&] { return finished; }));
    EXPECT_EQ(link.log.size(), 1u);   // nothing sent after the cancel
    EXPECT_EQ(results, (std::vector<int>{1, 0, 0}));
    EXPECT_TRUE(host.messages.empty());
}

// The steps a job keeps for a cancel go out after it ended cancelled, once each in the order
// first kept (kept again: the later request); a job that ends by itself sends none of them.
TEST(RequestRunner, StepsKeptForACancelGoOutOnlyAfterOne)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        ScriptedLink link;
        link.Expect("02 01 1C", "04 01 03");
        if (cancel)
            link.Expect("02 02 2F").Expect("02 03 6B");
        else
            link.Expect("02 01 1C", "04 01 03");
        PumpedQueue ui;
        RecordingDialogHost host;
        RequestRunner runner(ui, link, host);
        bool finished = false;
        runner.Start(
            [&] {
                const std::uint8_t first[] = {2, 2, 0x2E}, again[] = {2, 2, 0x2F}, other[] = {2, 3, 0x6B},
                                   dropped[] = {2, 4, 0x6B};
                runner.Link().KeepForCancel(2, first, 2);
                runner.Link().KeepForCancel(3, other, 2);
                runner.Link().KeepForCancel(4, dropped, 2);
                runner.Link().KeepForCancel(2, again, 2);
                runner.Link().DropForCancel(4);
                auto req = Request(1);
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                runner.Link().Transact(2, req, reply);
                if (cancel) runner.Cancel();
                EXPECT_EQ(runner.Link().Cancelled(), cancel);
                runner.Link().Transact(2, req, reply);   // refused after the cancel
            },
            0, {nullptr, [&] { finished = true; }});
        ASSERT_TRUE(ui.PumpUntil([&] { return finished; }));
        EXPECT_TRUE(link.Done());
        EXPECT_EQ(link.log.size(), cancel ? 3u : 2u);
    }
}

TEST(RequestRunner, ShutdownAnswersAHostCallNobodyRunsAndJoins)
{
    ScriptedLink link;
    link.Expect("02 01 1C");
    PumpedQueue ui;   // never pumped: the user-interface loop has ended
    RecordingDialogHost host;
    std::atomic<bool> afterBox{false};
    {
        RequestRunner runner(ui, link, host);
        runner.Start(
            [&] {
                auto req = Request(1);
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                if (!runner.Link().Transact(2, req, reply)) runner.Host().ShowMessage(10007);
                afterBox = true;
                // A request after the end is not sent.
                runner.Link().Transact(2, req, reply);
            },
            2, {});
        ASSERT_TRUE(WaitFor([&] { return link.Done(); }, 5s));
        runner.Shutdown();
        EXPECT_TRUE(afterBox);
    }
    // What was posted for the runner that is gone does nothing.
    ui.RunPosted();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(link.log.size(), 1u);
}

using testsupport::SilentLink;

// The dialog's end does not wait for a silent device: the request in flight is given up, and a
// wait the handler makes between its requests ends too.
TEST(RequestRunner, ShutdownGivesUpTheRequestInFlightAndEndsAWait)
{
    for (const bool inRequest : {true, false}) {
        SCOPED_TRACE(inRequest ? "request in flight" : "wait between requests");
        SilentLink link;
        PumpedQueue ui;
        RecordingDialogHost host;
        JobSleeper sleeper;
        std::atomic<bool> waiting{false};
        RequestRunner runner(ui, link, host);
        runner.Start(
            [&] {
                waiting = true;
                if (!inRequest) return sleeper.Sleep(60s);
                auto req = Request(1);
                std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
                runner.Link().Transact(2, req, reply);
            },
            1, {});
        ASSERT_TRUE(WaitFor([&] { return inRequest ? link.arrived.load() : waiting.load(); }, 5s));
        auto shutdown = std::async(std::launch::async, [&] { runner.Shutdown(); });
        EXPECT_EQ(shutdown.wait_for(10s), std::future_status::ready);
    }
}

// A step kept for a cancel does not hold the dialog's end either: what the job kept is handed on
// to be sent after the close.
TEST(RequestRunner, ShutdownHandsTheKeptStepsOnInsteadOfWaitingForThem)
{
    SilentLink link;
    PumpedQueue ui;
    RecordingDialogHost host;
    RequestRunner runner(ui, link, host);
    runner.Start(
        [&] {
            const std::uint8_t scanningOn[] = {3, 8, 0x5A, 0x01};
            runner.Link().KeepForCancel(8, scanningOn, 3);
            auto req = Request(1);
            std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
            runner.Link().Transact(2, req, reply);
        },
        1, {});
    ASSERT_TRUE(WaitFor([&] { return link.arrived.load(); }, 5s));
    auto shutdown = std::async(std::launch::async, [&] { runner.Shutdown(); });
    ASSERT_EQ(shutdown.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(link.afterClose.size(), 1u);
    EXPECT_EQ(link.afterClose[0].len, 3u);
    EXPECT_EQ(testsupport::ToHex(link.afterClose[0].request.data(), 4), "03 08 5A 01");
}

TEST(RequestRunner, CalledOnTheUserInterfaceThreadPassesStraightThrough)
{
    ScriptedLink link;
    link.Expect("02 01 1C", "04 01 03");
    PumpedQueue ui;
    RecordingDialogHost host;
    RequestRunner runner(ui, link, host);
    auto req = Request(1);
    std::array<std::uint8_t, REQUEST_BUFFER_SIZE> reply{};
    EXPECT_EQ(runner.Link().Transact(2, req, reply), 1);
    runner.Host().ShowMessage(10083);
    EXPECT_EQ(host.MessageIds(), std::vector<int>{10083});
    // A modal wait reaches the real host, which keeps the windows painting.
    EXPECT_TRUE(runner.Host().WaitModal([] { return true; }));
    EXPECT_EQ(host.modalWaits, 1);
}
