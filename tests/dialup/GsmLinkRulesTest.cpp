// The link thread's GSM rules: stay on a GSM node while it delivers, ten empty polls, hang up
// after the connection minute.

#include "tests/dialup/GsmRig.h"

#include <gtest/gtest.h>

using namespace gsmfakes;

namespace {

struct Connected : GsmRig {
    Connected()
    {
        Modem(true);
        At(MONDAY, 8, 30);
        EXPECT_EQ(Send("09 25"), 1);
        EXPECT_TRUE(Node().Connected());
        ClearRecords();
    }
};

TEST(GsmLinkRules, TenEmptyPollsEndTheCallAfterItsMinute)
{
    Connected rig;
    for (int i = 1; i < GSM_EMPTY_POLL_LIMIT; ++i) EXPECT_TRUE(rig.road->AfterEmptyPoll(GSM_NODE)) << i;
    // The tenth and later ones while the connection minute lasts: the scan stays.
    EXPECT_TRUE(rig.road->AfterEmptyPoll(GSM_NODE));
    EXPECT_TRUE(rig.road->AfterEmptyPoll(GSM_NODE));
    EXPECT_EQ(rig.comm->Count("W ATH\\r\\n"), 0);

    rig.At(MONDAY, 8, 31);
    EXPECT_FALSE(rig.road->AfterEmptyPoll(GSM_NODE)) << "the poll counts and the scan moves on";
    EXPECT_EQ(rig.comm->Count("W ATH\\r\\n"), 1);
    EXPECT_FALSE(rig.Node().Connected());
    EXPECT_EQ(rig.Node().EmptyPolls(), 0);
    EXPECT_FALSE(rig.road->AfterEmptyPoll(GSM_NODE)) << "without a call polls count at once";
}

TEST(GsmLinkRules, AnEventStartsTheCountAgain)
{
    Connected rig;
    rig.At(MONDAY, 8, 45);
    for (int i = 1; i < GSM_EMPTY_POLL_LIMIT; ++i) EXPECT_TRUE(rig.road->AfterEmptyPoll(GSM_NODE));
    rig.road->AfterPollEvent(GSM_NODE);
    EXPECT_EQ(rig.Node().EmptyPolls(), 0);
    for (int i = 1; i < GSM_EMPTY_POLL_LIMIT; ++i) EXPECT_TRUE(rig.road->AfterEmptyPoll(GSM_NODE));
    EXPECT_TRUE(rig.Node().Connected());
    EXPECT_FALSE(rig.road->AfterEmptyPoll(GSM_NODE)) << "the tenth, past the connection minute";
}

TEST(GsmLinkRules, NodesWithoutACallOrWithoutAModem)
{
    GsmRig rig;
    EXPECT_FALSE(rig.road->AfterEmptyPoll(GSM_NODE));
    EXPECT_EQ(rig.Node().EmptyPolls(), 1);
    EXPECT_FALSE(rig.road->AfterEmptyPoll(10));
    EXPECT_EQ(rig.Node(10).EmptyPolls(), 0);
}

} // namespace
