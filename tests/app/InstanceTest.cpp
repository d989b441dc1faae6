// The window directory and the single-instance test across processes, with killed holders.

#include "platform/NamedSemaphore.h"
#include "platform/WindowDirectory.h"
#include "server/app/InstanceGuard.h"
#include "tests/platform/ForkedChild.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>
#include <poll.h>

using platform::WindowMessage;
using platformtest::ChildSide;
using platformtest::ForkedChild;
using namespace std::chrono_literals;

// Follows two windows from registration to removal. Messages wait with the window they were posted
// to until its Receive takes them, so both can be posted before either is read.
TEST(WindowDirectory, RegisterListPostReceive)
{
    testsupport::TestEnv env;
    EXPECT_FALSE(platform::PostToWindowTitled("537Server", {1, 2, 3}));   // nobody there: nothing happens
    auto server = platform::WindowRegistration::Register("537Server");
    auto vigil = platform::WindowRegistration::Register("Kaldor VIGIL - site 3");
    ASSERT_TRUE(server && vigil);
    const auto list = platform::ListWindows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "537Server");   // oldest first
    EXPECT_EQ(list[1].title, "Kaldor VIGIL - site 3");

    EXPECT_TRUE(platform::PostToWindowTitleBegins("Kaldor VIGIL", {0x800, 1, 0}));
    EXPECT_TRUE(platform::PostToWindowTitled("537Server", {platform::WM_PELOX_ACTIVATE, 0, -7}));
    EXPECT_FALSE(platform::PostToWindowTitled("537", {1, 0, 0}));   // exact title only
    EXPECT_EQ(vigil->Receive(), (WindowMessage{0x800, 1, 0}));
    EXPECT_EQ(server->Receive(), (WindowMessage{platform::WM_PELOX_ACTIVATE, 0, -7}));
    EXPECT_FALSE(server->Receive());
    // Destroying the registration is what takes the window off the list.
    server.reset();
    EXPECT_EQ(platform::ListWindows().size(), 1u);
    // An empty title and one with a line break are refused, and no registration comes back.
    EXPECT_FALSE(platform::WindowRegistration::Register(""));
    EXPECT_FALSE(platform::WindowRegistration::Register("line\nbreak"));
}

TEST(WindowDirectory, AKilledProgramLeavesNoWindow)
{
    testsupport::TestEnv env;
    // The child reports ready only after it has registered, so the parent's count of one window
    // does not race with it. It then waits, and is killed there with its registration still held
    // and no destructor run.
    ForkedChild child([](ChildSide& side) {
        auto reg = platform::WindowRegistration::Register("537Server");
        if (!reg) return 1;
        side.Ready();
        side.AwaitParent();
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    ASSERT_EQ(platform::ListWindows().size(), 1u);
    child.Kill();
    EXPECT_TRUE(platform::ListWindows().empty());
    EXPECT_FALSE(platform::PostToWindowTitled("537Server", {1, 0, 0}));
    // Its files are gone too.
    std::size_t files = 0;
    // Counted after the list and the post above, so it is enough if those calls clear away the
    // dead window. The folder itself must remain, as the iterator throws when there is none.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(env.RuntimeHome() / "PELOX" / "windows"))
        ++files;
    EXPECT_EQ(files, 0u);
}

TEST(InstanceGuard, SecondCopyIsTurnedAwayFromTheStartAndBringsTheFirstUp)
{
    testsupport::TestEnv env;
    // The first copy takes the guard before it has a window, and makes no engine at all. Each step
    // that fails returns its own number, so the result of Join tells how far the child came.
    ForkedChild first([](ChildSide& side) {
        InstanceGuard guard;
        if (!guard.Acquire()) return 1;
        auto reg = platform::WindowRegistration::Register("537Server");
        if (!reg) return 2;
        side.Ready();
        // Waits for the second copy's request to come to the front.
        pollfd p{reg->Fd(), POLLIN, 0};
        // The wait is limited to ten seconds; if no request arrives, the child ends with 3 and the
        // test does not hang.
        if (::poll(&p, 1, 10000) != 1) return 3;
        auto m = reg->Receive();
        if (!m || m->message != platform::WM_PELOX_ACTIVATE) return 4;
        side.AwaitParent();
        return 0;
    });
    ASSERT_TRUE(first.WaitReady());
    InstanceGuard second;
    EXPECT_FALSE(second.Acquire());   // the first has no engine yet, and is found all the same
    EXPECT_TRUE(InstanceGuard::BringUpRunning("537Server"));
    // Until this call the first copy stays in AwaitParent and holds its guard, so the attempt of
    // the second is made against a living process.
    first.Go();
    EXPECT_EQ(first.Join(), 0);
}

TEST(InstanceGuard, AKilledServerDoesNotBlockTheNextStart)
{
    testsupport::TestEnv env;
    ForkedChild crashed([](ChildSide& side) {
        // A server that got as far as its engine and its window.
        InstanceGuard guard;
        if (!guard.Acquire()) return 1;
        auto engine = platform::NamedSemaphore::Create(RUNNING_ENGINE_OBJECT);
        auto reg = platform::WindowRegistration::Register("537Server");
        // TryWait takes the semaphore, so the child is killed while it holds the guard, the engine
        // and the window, with none of them released.
        if (!engine || !engine->TryWait() || !reg) return 2;
        side.Ready();
        side.AwaitParent();
        return 0;
    });
    ASSERT_TRUE(crashed.WaitReady());
    {
        InstanceGuard blocked;
        EXPECT_FALSE(blocked.Acquire());
    }
    crashed.Kill();
    InstanceGuard next;
    // The death of the holder alone must free both the guard and the engine object.
    EXPECT_TRUE(next.Acquire());
    EXPECT_FALSE(InstanceGuard::BringUpRunning("537Server"));
    // A running engine of another copy also turns a start away.
    next.Release();
    // The guard was released just before, so the engine is the only obstacle left. It is created
    // but not waited on: its existence is enough to turn a start away.
    auto otherEngine = platform::NamedSemaphore::Create(RUNNING_ENGINE_OBJECT);
    InstanceGuard withEngine;
    EXPECT_FALSE(withEngine.Acquire());
    otherEngine.reset();
    // The same guard object can try again after a refusal, once the engine object is gone.
    EXPECT_TRUE(withEngine.Acquire());
}
