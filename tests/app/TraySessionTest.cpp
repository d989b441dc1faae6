// The tray behaviour: minimising logs out and hides, restoring asks for a login, "log in
// again" changes the operator; the records go under "McuMsgServer".

#include "server/app/TraySession.h"
#include "tests/app/AppFakes.h"

#include <gtest/gtest.h>

using namespace appfakes;

namespace {

// Login, lock and tray are fakes writing to one CallLog, so a test compares the whole sequence
// that a window event sets off. The hidden flag of the login links the events: minimising logs the
// operator out and sets it, and restoring asks for a login only while it is set. Records 20 and
// 21, for login and logout, are written between lock and unlock. With exists false the lock cannot
// be had, as before the engine starts.
struct FakeLock final : MessageLock {
    explicit FakeLock(CallLog& log) : log(log) {}
    CallLog& log;
    bool exists = true;
    bool Acquire(std::chrono::milliseconds) override
    {
        log.Add(exists ? "lock" : "lock(none)");
        return exists;
    }
    void Release() override { log.Add("unlock"); }
};

struct FakeTray final : TrayWindow {
    explicit FakeTray(CallLog& log) : log(log) {}
    CallLog& log;
    void MinimiseToTray() override { log.Add("toTray"); }
    void RestoreFromTray() override { log.Add("fromTray"); }
};

struct SessionRig {
    CallLog log;
    FakeLogin login{log};
    FakeLock lock{log};
    FakeTray tray{log};
    TraySession session{login, lock, tray};
};

using Calls = std::vector<std::string>;

} // namespace

TEST(TraySession, FirstStartMinimisedThenMaximisedAsksForALogin)
{
    SessionRig r;
    r.lock.exists = false;   // before the engine starts
    r.session.OnMinimised();
    EXPECT_TRUE(r.login.Hidden());
    EXPECT_TRUE(r.log.calls.empty());   // nobody logged in: stays minimised on the task bar
    r.session.OnRestored();
    // Without the semaphore the record is still written, but no unlock follows, since nothing was
    // acquired.
    EXPECT_EQ(r.log.calls, (Calls{"login.dialog", "lock(none)", "login.record20", "fromTray"}));
    EXPECT_TRUE(r.login.LoggedIn());
    EXPECT_FALSE(r.login.Hidden());
    EXPECT_TRUE(r.session.OperatorLoggedIn());
}

TEST(TraySession, MinimisingLogsOutUnderTheSemaphore)
{
    SessionRig r;
    // Hiding and then restoring is the short way to a logged-in operator. Clearing the log
    // afterwards leaves only the calls under test.
    r.login.SetHidden(true);
    r.session.OnRestored();
    r.log.calls.clear();
    r.session.OnMinimised();
    EXPECT_EQ(r.log.calls, (Calls{"lock", "login.record21", "unlock", "toTray"}));
    EXPECT_EQ(r.login.CurrentUser(), 0);
    EXPECT_FALSE(r.login.LoggedIn());
    EXPECT_TRUE(r.login.Hidden());
    EXPECT_FALSE(r.session.OperatorLoggedIn());
}

TEST(TraySession, AccountZeroWritesNoLogoutButIsLoggedOut)
{
    SessionRig r;
    // Account 0 is also what CurrentUser gives after a logout, so no record 21 is written for it.
    // The logged-in flag is kept apart from the number and is still cleared.
    r.login.acceptAs = 0;
    r.login.SetHidden(true);
    r.session.OnRestored();
    r.log.calls.clear();
    r.session.OnMinimised();
    EXPECT_EQ(r.log.calls, (Calls{"toTray"}));
    EXPECT_FALSE(r.login.LoggedIn());
}

TEST(TraySession, CancelledLoginGoesBackToTheTray)
{
    SessionRig r;
    r.login.acceptDialog = false;
    r.login.SetHidden(true);
    r.session.OnRestored();
    EXPECT_EQ(r.log.calls, (Calls{"login.dialog", "toTray"}));
    // Still hidden, so the next restore asks again.
    EXPECT_TRUE(r.login.Hidden());
    EXPECT_FALSE(r.login.LoggedIn());
    // A restore while not hidden asks nothing.
    SessionRig s;
    s.session.OnRestored();
    EXPECT_TRUE(s.log.calls.empty());
}

TEST(TraySession, LoginAgain)
{
    SessionRig r;
    r.login.SetHidden(true);
    r.session.OnRestored();
    r.log.calls.clear();
    r.login.acceptAs = 2;
    r.session.OnLoginAgain();
    // The old operator is recorded as gone before the dialog opens, and the lock is free while it
    // waits, so a slow answer does not hold up other users of the semaphore.
    EXPECT_EQ(r.log.calls, (Calls{"lock", "login.record21", "unlock", "login.dialog", "lock", "login.record20", "unlock"}));
    EXPECT_EQ(r.login.CurrentUser(), 2);
    // Cancel: account 0 until the next login; the flags are not changed.
    r.log.calls.clear();
    r.login.acceptDialog = false;
    r.session.OnLoginAgain();
    EXPECT_EQ(r.log.calls, (Calls{"lock", "login.record21", "unlock", "login.dialog"}));
    EXPECT_EQ(r.login.CurrentUser(), 0);
    EXPECT_TRUE(r.login.LoggedIn());
    // The flag is still set, yet with account 0 no operator counts as logged in.
    EXPECT_FALSE(r.session.OperatorLoggedIn());
}
