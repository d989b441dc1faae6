/*
 * Tests a named semaphore with a count of one, used as a lock between handles, threads and
 * processes. Any number of handles can refer to one name; the one that took the semaphore is the
 * one that can release it, from whichever thread. The later tests use a forked child to show that
 * a holder's death frees the semaphore and that a release reaches a waiter in another process.
 * Waits carry a time limit, so a broken semaphore fails a test and does not hang it.
 */
#include "platform/NamedSemaphore.h"

#include "tests/platform/ForkedChild.h"
#include "tests/support/TestEnv.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;
using platform::NamedSemaphore;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGenerous = 5000ms;

class NamedSemaphoreTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
};

TEST_F(NamedSemaphoreTest, CreateOpensAnExistingOneAndOpenNeedsALiveHandle)
{
    EXPECT_EQ(NamedSemaphore::Open("McuMsgServer"), nullptr);
    auto a = NamedSemaphore::Create("McuMsgServer");
    ASSERT_NE(a, nullptr);
    // Unlike an event, a semaphore can be created again while it lives: the second Create joins
    // the existing one, as the failing TryWait on b shows.
    auto b = NamedSemaphore::Create("McuMsgServer");
    auto c = NamedSemaphore::Open("McuMsgServer");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);

    ASSERT_TRUE(a->TryWait());
    EXPECT_FALSE(b->TryWait());
    EXPECT_FALSE(c->TryWait());
    EXPECT_TRUE(a->Release());
    EXPECT_TRUE(c->TryWait());
    EXPECT_TRUE(c->Release());
}

TEST_F(NamedSemaphoreTest, ReleaseWorksOnlyForTheHandleThatHoldsIt)
{
    auto a = NamedSemaphore::Create("VelmorSemaphore");
    auto b = NamedSemaphore::Open("VelmorSemaphore");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(a->Release());
    ASSERT_TRUE(a->Wait(0ms));
    // The refused release must leave a's hold as it is, which the TryWait after it confirms.
    EXPECT_FALSE(b->Release());
    EXPECT_FALSE(b->TryWait());
    EXPECT_TRUE(a->Release());
    EXPECT_FALSE(a->Release());   // count 1, maximum 1
    EXPECT_TRUE(b->TryWait());
}

TEST_F(NamedSemaphoreTest, TimedWaitHonoursItsTimeOut)
{
    auto a = NamedSemaphore::Create("VelmorSemaphore");
    auto b = NamedSemaphore::Open("VelmorSemaphore");
    ASSERT_TRUE(a->TryWait());
    // The holding handle has to time out too: the semaphore is not recursive, so a second wait
    // through a is blocked by its own first one.
    for (auto* h : {b.get(), a.get()}) {   // another handle, and the holding handle itself
        const auto t0 = Clock::now();
        EXPECT_FALSE(h->Wait(150ms));
        const auto elapsed = Clock::now() - t0;
        EXPECT_GE(elapsed, 145ms);
        EXPECT_LT(elapsed, 150ms + kGenerous);
    }
}

// Threads exclude each other whether they share one handle or have one each.
TEST_F(NamedSemaphoreTest, ThreadsExcludeEachOther)
{
    auto shared = NamedSemaphore::Create("McuMsgServer");
    // The first pass puts all threads on one handle, the second gives each thread its own. Both
    // are needed, since exclusion between handles says nothing about threads that share one.
    for (bool ownHandles : {false, true}) {
        constexpr int kThreads = 4, kRounds = 200;
        std::atomic<int> inside{0}, overlaps{0}, taken{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                std::unique_ptr<NamedSemaphore> own = ownHandles ? NamedSemaphore::Open("McuMsgServer") : nullptr;
                NamedSemaphore& s = ownHandles ? *own : *shared;
                for (int i = 0; i < kRounds; ++i) {
                    // A wait that times out skips its round and leaves taken short, so the final
                    // count of 4 * 200 = 800 reveals it.
                    if (!s.Wait(kGenerous)) continue;
                    // inside counts the threads between Wait and Release. A value other than 0
                    // before the addition means that another thread is in there too.
                    if (inside.fetch_add(1) != 0) overlaps++;
                    // Giving up the processor while holding the semaphore makes an overlap more
                    // likely to show.
                    std::this_thread::yield();
                    inside.fetch_sub(1);
                    taken++;
                    s.Release();
                }
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(overlaps.load(), 0) << (ownHandles ? "own handles" : "one handle");
        EXPECT_EQ(taken.load(), kThreads * kRounds) << (ownHandles ? "own handles" : "one handle");
    }
}

TEST_F(NamedSemaphoreTest, AThreadSharingTheHandleWaitsForTheRelease)
{
    auto s = NamedSemaphore::Create("McuMsgServer");
    ASSERT_TRUE(s->TryWait());
    std::atomic<bool> got{false};
    std::thread other([&] { got = s->Wait(kGenerous * 2); });
    // This holds whether or not the thread has reached its Wait yet, because the semaphore stays
    // taken until the Release below.
    EXPECT_FALSE(got.load());
    EXPECT_TRUE(s->Release());
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(s->Release());   // any thread may release the handle that holds it
}

// A holder killed while it holds the semaphore frees it at once.
TEST_F(NamedSemaphoreTest, AHolderThatDiesReleasesIt)
{
    // The child is forked before this process has a handle, so the child alone creates and holds
    // the semaphore.
    platformtest::ForkedChild child([](platformtest::ChildSide& side) {
        auto s = NamedSemaphore::Create("McuMsgServer");
        if (!s || !s->TryWait()) return 1;
        side.Ready();
        side.AwaitParent();
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    auto s = NamedSemaphore::Open("McuMsgServer");
    ASSERT_NE(s, nullptr);
    // This proves that the child really holds it; without it the wait after the kill could succeed
    // for the wrong reason.
    EXPECT_FALSE(s->TryWait());

    child.Kill();
    const auto t0 = Clock::now();
    EXPECT_TRUE(s->Wait(kGenerous));
    EXPECT_LT(Clock::now() - t0, kGenerous);
}

// A waiter in another process gets it when the holder releases it.
TEST_F(NamedSemaphoreTest, AWaiterInAnotherProcessGetsItOnRelease)
{
    auto s = NamedSemaphore::Create("VelmorSemaphore");
    ASSERT_TRUE(s->TryWait());
    platformtest::ForkedChild child([](platformtest::ChildSide& side) {
        auto mine = NamedSemaphore::Open("VelmorSemaphore");
        // The child first makes sure that the semaphore is taken, and exits with 1 if it could get
        // it at once. Code 2 stands for a wait that ran out.
        if (!mine || mine->TryWait()) return 1;
        side.Ready();
        return mine->Wait(std::chrono::seconds(10)) ? 0 : 2;
    });
    ASSERT_TRUE(child.WaitReady());
    // The release may come before the child has entered its Wait. That does no harm, as the count
    // then stays at one until the child takes it.
    EXPECT_TRUE(s->Release());
    EXPECT_EQ(child.Join(), 0);
}

} // namespace
