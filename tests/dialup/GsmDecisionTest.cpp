// The GSM road's decision: when a frame for a GSM node dials, retries, or fails, over the
// time, the weekday, the channel's retry series, the command and the network form.

#include "server/road/LinkIndicator.h"
#include "tests/dialup/GsmRig.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace gsmfakes;

namespace {

// Minutes since midnight, the unit of the dial and retry times: 8 * 60 + 30 = 510, so a retry five
// minutes on is stored as 515.
constexpr int T0830 = 8 * 60 + 30;
// FailurePopups() picks popups by this exact title and Popup compares both strings whole, so a
// changed letter in the road's title makes the list come back empty.
const Popup RETRY{"GSM connect failed !", "Auto retry after 5 minutes !"};
const Popup ABORT{"GSM connect failed !", "Have retry 3 times, Abort !"};

// The part of GsmDialState that the table sets before a frame and checks after it. A slot of -1
// means that no dial time is remembered, and a retryTime of 0 that no retry is waiting.
struct Schedule {
    int retrySlot, retryTime, retryCount, lastSlot;
};

// One row is one frame: the clock, the schedule and the modem's behaviour go in, and the dials,
// result, popups, icon and schedule come out. Rows are filled by position, so a new field has to
// be added to each row at the same place.
struct DecisionCase {
    const char* name;
    int day, hour, minute;
    Schedule before;
    bool connected;       // a call is up before the frame
    std::int32_t form;
    const char* payload;  // to node 9
    // Chooses the scripted answer to the dial: code 1 when true, code 3 (NO CARRIER) when false.
    // It has no effect in rows that expect no dial.
    bool dialWorks;
    // expected
    int dials;
    int result;
    std::vector<Popup> popups;
    bool errorIcon;
    Schedule after;
};

const Schedule FRESH{-1, 0, 0, -1};

// The failure rows form one series at 08:30. The first failure stores 510 + 5 = 515 and count 1,
// the second keeps 515 and raises the count to 2, and the third clears the time, sets count 3 and
// shows ABORT. With count 3 the same slot dials no more, but 12:00 is slot 1 and starts again from
// count 0. Under form 1 the byte 25 after the node is a poll and 12 is a command.
const DecisionCase CASES[] = {
    {"a dial minute", MONDAY, 8, 30, FRESH, false, 1, "09 25", true, 1, 1, {}, false, {0, 0, 0, 0}},
    {"the same slot after a success: a poll", MONDAY, 8, 30, {0, 0, 0, 0}, false, 1, "09 25", true, 0, 0, {}, true,
     {-1, 0, 0, -1}},
    {"the same slot after a success: a command", MONDAY, 8, 30, {0, 0, 0, 0}, false, 1, "09 12", true, 1, 1, {},
     false, {-1, 0, 0, -1}},
    {"first failure", MONDAY, 8, 30, FRESH, false, 1, "09 25", false, 1, 0, {RETRY}, true, {0, T0830 + 5, 1, -1}},
    {"second failure in the minute", MONDAY, 8, 30, {0, T0830 + 5, 1, -1}, false, 1, "09 25", false, 1, 0, {RETRY},
     true, {0, T0830 + 5, 2, -1}},
    {"third failure", MONDAY, 8, 30, {0, T0830 + 5, 2, -1}, false, 1, "09 25", false, 1, 0, {ABORT}, true,
     {0, 0, 3, -1}},
    {"the series is spent", MONDAY, 8, 30, {0, 0, 3, -1}, false, 1, "09 25", true, 0, 0, {}, false, {0, 0, 3, -1}},
    {"the retry five minutes on", MONDAY, 8, 35, {0, T0830 + 5, 1, -1}, false, 1, "09 25", true, 1, 1, {}, false,
     {0, 0, 1, 0}},
    {"the retry fails the third time", MONDAY, 8, 35, {0, T0830 + 5, 2, -1}, false, 1, "09 25", false, 1, 0, {ABORT},
     true, {0, 0, 3, -1}},
    {"a new dial time starts a new series", MONDAY, 12, 0, {0, 0, 3, -1}, false, 1, "09 25", true, 1, 1, {}, false,
     {1, 0, 0, 1}},
    {"00:00: not even a command dials", MONDAY, 0, 0, FRESH, false, 1, "09 12", true, 0, 0, {}, false, FRESH},
    {"another weekday's dial time", TUESDAY, 8, 30, FRESH, false, 1, "09 25", true, 0, 0, {}, true, FRESH},
    {"a poll outside the dial times", MONDAY, 9, 0, {0, 0, 3, 0}, false, 1, "09 25", true, 0, 0, {}, true,
     {-1, 0, 3, -1}},
    {"a command outside the dial times dials at once", MONDAY, 9, 0, FRESH, false, 1, "09 12", true, 1, 1, {}, false,
     FRESH},
    {"... and fails without popup or retry", MONDAY, 9, 0, FRESH, false, 1, "09 12", false, 1, 0, {}, true, FRESH},
    {"form 2 holds back its own poll", MONDAY, 9, 0, FRESH, false, 2, "09 41", true, 0, 0, {}, true, FRESH},
    {"form 2: 0x25 is a command", MONDAY, 9, 0, FRESH, false, 2, "09 25", true, 1, 1, {}, false, FRESH},
    {"form 0: a relayed frame is no poll", MONDAY, 9, 0, FRESH, false, 0, "02 47 02 09 25", true, 1, 1, {}, false,
     FRESH},
    {"a call up: the frame goes at once", MONDAY, 9, 0, {0, 0, 0, 0}, true, 1, "09 25", true, 0, 1, {}, false,
     {0, 0, 0, 0}},
};

// Each row gets its own rig, so no call, popup or schedule leaks from one row into the next.
TEST(GsmDecision, Table)
{
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        GsmRig rig;
        rig.form = c.form;
        rig.Modem(true);
        rig.At(c.day, c.hour, c.minute);
        if (c.connected) {
            // A command dials even outside the dial times, which makes it the way to bring a call
            // up at 9:00, whatever dialWorks says for the frame under test.
            ASSERT_EQ(rig.Send("09 12"), 1);
            ASSERT_TRUE(rig.Node().Connected());
        }
        rig.Modem(c.dialWorks);
        // The set-up call has logged a dial and icons of its own. They are dropped here, and the
        // schedule is written after that call, so the row starts from exactly its own values.
        rig.ClearRecords();
        rig.Node().Schedule() = {c.before.retrySlot, c.before.retryTime, c.before.retryCount, c.before.lastSlot};

        EXPECT_EQ(rig.Send(c.payload), c.result);
        EXPECT_EQ(rig.Dials(), c.dials);
        EXPECT_EQ(rig.FailurePopups(), c.popups);
        const auto icons = rig.shell.Icons();
        // Only the presence of the error icon is checked, not how often it was set.
        EXPECT_EQ(std::count(icons.begin(), icons.end(), IDI_LINK_ERROR) > 0, c.errorIcon);
        const GsmDialState& s = rig.Node().Schedule();
        EXPECT_EQ(s.retrySlot, c.after.retrySlot);
        EXPECT_EQ(s.retryTime, c.after.retryTime);
        EXPECT_EQ(s.retryCount, c.after.retryCount);
        EXPECT_EQ(s.lastSlot, c.after.lastSlot);
        if (c.result == 1) {
            // The scripted controller acknowledges with the first byte of the request, so the
            // relayed "02 47 02 09 25" is answered as "02 01" and not as "09 01". Only the reply's
            // own length is compared, as rx is a much larger buffer.
            const auto reply = Framed(std::string(c.payload).substr(0, 2) + " 01");
            EXPECT_EQ(testsupport::ToHex(rig.rx.data(), reply.size()), testsupport::ToHex(reply));
        }
    }
}

// Walks one series through the road's own state instead of setting it by hand. A result of 0 can
// mean a failed dial or no dial at all, so the count of 3 is what proves that 08:40 did not dial.
TEST(GsmDecision, ThreeFailuresThenTheNextDialTime)
{
    GsmRig rig;
    rig.Modem(false);
    rig.At(MONDAY, 8, 30);
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_EQ(rig.Send("09 25"), 0);   // the next frame in the dial minute
    rig.At(MONDAY, 8, 35);             // the retry
    EXPECT_EQ(rig.Send("09 25"), 0);
    rig.At(MONDAY, 8, 40);             // no retry follows the third failure
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_EQ(rig.Dials(), 3);
    EXPECT_EQ(rig.FailurePopups(), (std::vector<Popup>{RETRY, RETRY, ABORT}));

    rig.Modem(true);
    rig.At(MONDAY, 12, 0);
    EXPECT_EQ(rig.Send("09 25"), 1);
    EXPECT_EQ(rig.Dials(), 4);
}

TEST(GsmDecision, AModemPortThatWillNotOpenCountsAsAFailedDial)
{
    GsmRig rig;
    // With no port left to open, no AT command is answered. The failure must still use up one of
    // the three tries and promise a retry, as NO CARRIER does.
    rig.comm->openable.clear();
    rig.At(MONDAY, 8, 30);
    EXPECT_EQ(rig.Send("09 25"), 0);
    EXPECT_EQ(rig.FailurePopups(), (std::vector<Popup>{RETRY}));
    EXPECT_EQ(rig.Node().Schedule().retryCount, 1);
}

TEST(GsmDecision, NodesThatAreNoGsmNodes)
{
    GsmRig rig;
    rig.Modem(true);
    rig.At(MONDAY, 8, 30);
    // Node 255 addresses every node: its channel never carries a frame, whatever the table says.
    rig.AddNode(255, 3, GSM_DIAL);
    // Node 255 now has a port, a dial text and a dial time for the current minute, so its refusal
    // can come only from its number.
    rig.road->Channel(255).SetDialTime(GsmDialTimeIndex(MONDAY, 0), T0830);
    EXPECT_FALSE(rig.road->HasModemPort(255));
    EXPECT_EQ(rig.Send("FF 12", 255), 0);
    // ComPort 0.
    EXPECT_FALSE(rig.road->HasModemPort(10));
    // Node 10 was never given a modem. The command would dial at once on a GSM node, so the
    // missing port alone stops it.
    EXPECT_EQ(rig.Send("0A 12", 10), 0);
    EXPECT_EQ(rig.Dials(), 0);
    EXPECT_TRUE(rig.road->HasModemPort(GSM_NODE));
}

TEST(GsmDecision, ADialFirstHangsUpTheCallOfAnotherNode)
{
    GsmRig rig;
    rig.AddNode(10, 3, "ATD0922000000");
    rig.Modem(true);
    ASSERT_EQ(rig.Send("09 12"), 1);
    // Modem() clears the old script, so this call also supplies the "+++" answer used to hang up
    // node 9, besides the new number.
    rig.Modem(true, "ATD0922000000");
    rig.ClearRecords();

    EXPECT_EQ(rig.Send("0A 12", 10), 1);
    const int ath = rig.comm->Find("W ATH\\r\\n");
    const int open = rig.comm->Find("Open 2");
    // Find() returns -1 for a missing entry, hence the test for ath >= 0. COM3 is opened as index
    // 2, and the ATH has to be logged before that open.
    EXPECT_TRUE(ath >= 0 && ath < open);
    EXPECT_FALSE(rig.Node().Connected());
    EXPECT_TRUE(rig.Node(10).Connected());
}

} // namespace
