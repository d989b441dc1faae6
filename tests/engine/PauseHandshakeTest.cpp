// The link is opened and closed only while no link thread runs or the thread has
// acknowledged a pause.

#include "tests/engine/CMcuSioTestPeer.h"
#include "tests/engine/LinkRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <thread>

using linkfakes::LinkRig;
using testsupport::WaitFor;
using namespace std::chrono_literals;

TEST(PauseHandshake, RefusedUntilTheThreadAcknowledges)
{
    LinkRig rig;
    rig.profile.WriteString("Comm", "Port", "COM1");
    rig.opener->openable = {"COM1"};
    rig.Build();
    CMcuSio& sio = *rig.sio;
    sio.SetThreadRunning(true);

    EXPECT_EQ(sio.OpenLink(), 0);
    EXPECT_TRUE(rig.opener->tried.empty());

    // Nobody acknowledges: the wait ends at its bound, the flag stays set, still refused.
    EXPECT_FALSE(sio.PauseLinkThread(50ms));
    EXPECT_TRUE(CMcuSioTestPeer::PauseRequested(sio));
    EXPECT_EQ(sio.OpenLink(), 0);
    EXPECT_EQ(sio.CloseLink(), 0);
    EXPECT_TRUE(rig.opener->tried.empty());
    sio.ResumeLinkThread();
    EXPECT_FALSE(sio.AcknowledgePause()) << "nothing to acknowledge while not paused";

    // A link thread that acknowledges at the top of its next pass.
    std::thread link([&] {
        ASSERT_TRUE(WaitFor([&] { return CMcuSioTestPeer::PauseRequested(sio); }, 10s));
        EXPECT_TRUE(sio.AcknowledgePause());
    });
    EXPECT_TRUE(sio.PauseLinkThread(10s));
    link.join();
    EXPECT_EQ(sio.OpenLink(), 1);
    EXPECT_EQ(sio.LinkMode(), LINK_SERIAL);
    EXPECT_EQ(sio.CloseLink(), 1);
    EXPECT_EQ(sio.OpenLink(), 1);

    // Resumed: the acknowledgement is gone with the pause.
    sio.ResumeLinkThread();
    EXPECT_EQ(sio.CloseLink(), 0);
    EXPECT_TRUE(sio.SerialOpen());

    // An ended thread is as good as an acknowledgement.
    std::thread ending([&] {
        ASSERT_TRUE(WaitFor([&] { return CMcuSioTestPeer::PauseRequested(sio); }, 10s));
        sio.SetThreadRunning(false);
    });
    EXPECT_TRUE(sio.PauseLinkThread(10s));
    ending.join();
    EXPECT_EQ(sio.CloseLink(), 1);
    EXPECT_FALSE(sio.SerialOpen());
}

TEST(PauseHandshake, NoThreadNoWait)
{
    LinkRig rig;
    rig.Build();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig.sio->PauseLinkThread(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    // A new thread has acknowledged nothing yet.
    rig.sio->SetThreadRunning(true);
    EXPECT_EQ(rig.sio->OpenLink(), 0);
}

// Pauses are counted: one command's resume leaves another's pause standing.
TEST(PauseHandshake, CountedSoOneResumeKeepsAnotherPause)
{
    LinkRig rig;
    rig.Build();
    CMcuSio& sio = *rig.sio;
    EXPECT_TRUE(sio.PauseLinkThread(10s));
    EXPECT_TRUE(sio.PauseLinkThread(10s));
    sio.ResumeLinkThread();
    EXPECT_TRUE(CMcuSioTestPeer::PauseRequested(sio));
    sio.ResumeLinkThread();
    EXPECT_FALSE(CMcuSioTestPeer::PauseRequested(sio));
    sio.ResumeLinkThread();   // one too many changes nothing
    EXPECT_TRUE(sio.PauseLinkThread(10s));
    EXPECT_TRUE(CMcuSioTestPeer::PauseRequested(sio));
    sio.ResumeLinkThread();
}
