// The main frame's tray behaviour (TraySession) with the real login: restoring asks for a
// login and writes EV_LOGIN, Cancel goes back to the tray, minimising writes EV_LOGOUT and
// logs out, Exit is allowed only while nobody is logged in; the records go under
// "McuMsgServer" when the engine has it, and without it before the engine starts.

#include "platform/NamedSemaphore.h"
#include "server/app/CommandIds.h"
#include "server/app/CommandTable.h"
#include "server/app/TraySession.h"
#include "server/app/login/CLogin.h"
#include "server/app/login/McuMsgServerLock.h"
#include "records/MessageRecord.h"
#include "server/engine/include/PeloxClient.h"
#include "tests/app/login/LoginRig.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace loginrig;

namespace {

struct RecordingWindow final : TrayWindow {
    std::vector<std::string> calls;
    void MinimiseToTray() override { calls.push_back("toTray"); }
    void RestoreFromTray() override { calls.push_back("fromTray"); }
};

// The semaphore's state as seen from the tray's lock while a record is written.
struct WatchingLock final : MessageLock {
    McuMsgServerLock real;
    std::vector<bool> taken;
    bool Acquire(std::chrono::milliseconds wait) override
    {
        const bool ok = real.Acquire(wait);
        taken.push_back(ok);
        return ok;
    }
    void Release() override { real.Release(); }
};

struct TrayRig : ::testing::Test {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    platform::FakeClock clock{{2024, 5, 17, 9, 0, 0, 0, 6}};
    CLogin login{profile, clock};
    ScriptedDialog dialog;
    WatchingLock lock;
    RecordingWindow window;
    TraySession session{login, lock, window};
    std::unique_ptr<platform::NamedSemaphore> engineSemaphore;

    void SetUp() override
    {
        login.SetDataFolder(env.DataDir().string());
        login.SetMessageFolder(env.DataDir().string());
        login.SetDialog(&dialog);
        login.LoadAccounts();
    }
    // The records written so far: (code, user) each.
    std::vector<std::pair<int, int>> Records() const
    {
        const std::string f = ReadAll(env.DataDir() / "20240517.msg");
        std::vector<std::pair<int, int>> out;
        for (std::size_t at = 0; at + 100 <= f.size(); at += 100)
            out.emplace_back(static_cast<std::uint8_t>(f[at + 10]), static_cast<std::uint8_t>(f[at + 96]));
        return out;
    }
    bool ExitEnabled() const
    {
        EnableContext c;
        c.loggedIn = login.LoggedIn();
        return CommandEnabled(ID_APP_EXIT, c);
    }
    using Records_t = std::vector<std::pair<int, int>>;
};

} // namespace

TEST_F(TrayRig, FirstStartAsksAtRestoreAndWritesTheLoginWithoutTheEngine)
{
    session.OnMinimised();   // the frame is first shown minimised
    EXPECT_TRUE(login.Hidden());
    EXPECT_TRUE(window.calls.empty());   // nobody logged in: it stays minimised
    EXPECT_TRUE(ExitEnabled());

    dialog.Type("kandrilowa", "wrong");   // refused: the dialog stays open
    dialog.Type("kandrilowa", "kandrilowa");
    session.OnRestored();
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.refused, 1);
    EXPECT_EQ(window.calls, std::vector<std::string>{"fromTray"});
    EXPECT_TRUE(login.LoggedIn());
    EXPECT_FALSE(login.Hidden());
    EXPECT_EQ(login.CurrentLevel(), 63);
    EXPECT_FALSE(ExitEnabled());
    EXPECT_EQ(lock.taken, std::vector<bool>{false});   // no engine yet: written without it
    EXPECT_EQ(Records(), (Records_t{{EV_LOGIN, 1}}));
}

TEST_F(TrayRig, MinimiseLogsOutUnderTheEnginesSemaphore)
{
    engineSemaphore = platform::NamedSemaphore::Create(PELOX_MESSAGE_SEMAPHORE);
    ASSERT_TRUE(engineSemaphore);
    session.OnMinimised();
    dialog.Type("kandrilowa", "kandrilowa");
    session.OnRestored();
    session.OnMinimised();
    EXPECT_EQ(window.calls, (std::vector<std::string>{"fromTray", "toTray"}));
    EXPECT_EQ(Records(), (Records_t{{EV_LOGIN, 1}, {EV_LOGOUT, 1}}));
    EXPECT_EQ(lock.taken, (std::vector<bool>{true, true}));
    EXPECT_TRUE(engineSemaphore->TryWait());   // given back after each record
    engineSemaphore->Release();
    EXPECT_EQ(login.CurrentUser(), 0);
    EXPECT_FALSE(login.LoggedIn());
    EXPECT_TRUE(login.Hidden());
    EXPECT_TRUE(ExitEnabled());
}

TEST_F(TrayRig, CancelGoesBackToTheTrayAndKeepsAsking)
{
    session.OnMinimised();
    session.OnRestored();   // no attempts: Cancel
    EXPECT_EQ(window.calls, std::vector<std::string>{"toTray"});
    EXPECT_TRUE(login.Hidden());
    EXPECT_FALSE(login.LoggedIn());
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(ExitEnabled());

    dialog.Type("plome", "plome");
    session.OnRestored();   // asked again
    EXPECT_EQ(dialog.shown, 2);
    EXPECT_TRUE(login.LoggedIn());
    // Account 0 stands for nobody too: its minimise writes no logout, but it is logged out.
    session.OnMinimised();
    EXPECT_EQ(Records(), (Records_t{{EV_LOGIN, 0}}));
    EXPECT_FALSE(login.LoggedIn());
    EXPECT_TRUE(ExitEnabled());
}

TEST_F(TrayRig, LoginAgainChangesTheOperatorWithBothRecords)
{
    session.OnMinimised();
    dialog.Type("kandrilowa", "kandrilowa");
    session.OnRestored();
    dialog.Type("plome", "plome");
    session.OnLoginAgain();
    EXPECT_EQ(Records(), (Records_t{{EV_LOGIN, 1}, {EV_LOGOUT, 1}, {EV_LOGIN, 0}}));
    EXPECT_TRUE(login.LoggedIn());   // the flags stay as they were
    session.OnLoginAgain();          // cancelled: the current user stays 0
    EXPECT_EQ(login.CurrentUser(), 0);
    EXPECT_EQ(Records().size(), 3u);
}
