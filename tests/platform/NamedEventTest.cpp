/*
 * Tests a named event that has one waiting side, its creator, and setters that open it by name. A
 * set is remembered until a wait takes it, and several sets before that wait merge into one. The
 * tests also check the time-out, the mode of the socket file, what a setter sees once the creator
 * is gone, and a set made by another process.
 */
#include "platform/NamedEvent.h"

#include "tests/platform/ForkedChild.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using platform::NamedEvent;

namespace {

using Clock = std::chrono::steady_clock;
// An upper bound for loaded machines; a wait that succeeds returns as soon as the event is set.
constexpr auto kGenerous = 5000ms;

class NamedEventTest : public ::testing::Test {
protected:
    testsupport::TestEnv env;
};

TEST_F(NamedEventTest, OpenNeedsALiveCreatorAndOneCreatorHoldsAName)
{
    EXPECT_EQ(NamedEvent::Open("PeloxUser00Event"), nullptr);
    auto waiter = NamedEvent::Create("PeloxUser00Event");
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(NamedEvent::Create("PeloxUser00Event"), nullptr);
    auto setter = NamedEvent::Open("PeloxUser00Event");
    ASSERT_NE(setter, nullptr);
    EXPECT_FALSE(setter->Wait(0ms)) << "only the creator waits";

    struct stat st {};
    ASSERT_EQ(::stat((env.RuntimeHome() / "PELOX" / "PeloxUser00Event.sock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // setter outlives the waiter here: its handle stays valid, but Set now reports failure, and
    // the name can no longer be opened.
    waiter.reset();
    EXPECT_FALSE(setter->Set()) << "the waiting side is gone";
    EXPECT_EQ(NamedEvent::Open("PeloxUser00Event"), nullptr);
}

TEST_F(NamedEventTest, TimedWaitEndsAtItsTimeOut)
{
    auto e = NamedEvent::Create("McuThreadEvent");
    ASSERT_NE(e, nullptr);
    const auto t0 = Clock::now();
    EXPECT_FALSE(e->Wait(150ms));
    const auto elapsed = Clock::now() - t0;
    // The lower bound allows 5 ms for rounding in the timer, so a wait that ends at once still
    // fails the test.
    EXPECT_GE(elapsed, 145ms);
    EXPECT_LT(elapsed, 150ms + kGenerous);
    EXPECT_FALSE(e->Wait(0ms));
}

// A set made before the wait is kept; several sets before one wait count once.
TEST_F(NamedEventTest, SetsAreKeptUntilAWaitAndResetByIt)
{
    auto e = NamedEvent::Create("McuThreadEvent");
    auto setter = NamedEvent::Open("McuThreadEvent");
    ASSERT_NE(setter, nullptr);

    EXPECT_TRUE(setter->Set());
    EXPECT_TRUE(e->Wait(kGenerous));
    EXPECT_FALSE(e->Wait(50ms));

    EXPECT_TRUE(setter->Set());
    EXPECT_TRUE(e->Set());   // the creator may set its own event
    EXPECT_TRUE(e->Wait(kGenerous));
    EXPECT_FALSE(e->Wait(50ms));

    // Far more sets than the socket queue holds: a full queue is "set already".
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(setter->Set()) << i;
    // A zero time-out is enough, because the sets were made before. The second wait shows that the
    // first one took all 5000 of them.
    EXPECT_TRUE(e->Wait(0ms));
    EXPECT_FALSE(e->Wait(0ms));
}

TEST_F(NamedEventTest, AnotherProcessSetsIt)
{
    auto e = NamedEvent::Create("PeloxUser05Event");
    ASSERT_NE(e, nullptr);
    platformtest::ForkedChild child([](platformtest::ChildSide&) {
        auto setter = NamedEvent::Open("PeloxUser05Event");
        return setter && setter->Set() ? 0 : 1;
    });
    EXPECT_EQ(child.Join(), 0);
    // The child has already exited, so this also shows that a set outlives the process that made
    // it.
    EXPECT_TRUE(e->Wait(kGenerous));
    EXPECT_FALSE(e->Wait(0ms));
}

} // namespace
