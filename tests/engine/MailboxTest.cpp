// The link thread's mailboxes, pass by pass: when they are served, what a mailbox holds after
// its answer, lengths no frame carries, the clients' events and presence marks.

#include "platform/NamedEvent.h"
#include "tests/engine/CMcuSioTestPeer.h"
#include "tests/engine/EngineRig.h"

#include <gtest/gtest.h>

#include <functional>

using enginefakes::EngineRig;
using namespace std::chrono_literals;

namespace {

// LEN 04 counts DID, command, XOR and SUM. XOR is FF ^ 01 ^ 25 = DB, and SUM is the low byte of 01
// + 25 + DB = 101, so 01. A mailbox request "01 25" gives these same bytes.
const std::string POLL_1 = "7E 04 01 25 DB 01 00";

// Node 1 has its standing answer before the engine starts; a test that needs other nodes to answer
// scripts them itself.
class Mailboxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.road->Standing(1, "01 01");
        rig.StartAndBegin();
    }
    EngineRig rig;
};

} // namespace

TEST(MailboxesServed, WhereverPollingIsNot)
{
    struct Case {
        const char* name;
        std::function<void(EngineRig&)> quiet;
    };
    const Case cases[] = {
        {"polling off", [](EngineRig& r) { r.sio->SetPollOn(false); }},
        {"poll suspended", [](EngineRig& r) { r.Share().pollSuspend = 1; }},
        {"mailboxes only", [](EngineRig& r) { r.sio->SetMailboxesOnly(true); }},
        {"client of another server",
         [](EngineRig& r) {
             // A failed ASSERT returns from this lambda only, not from the test, so the loop would
             // still run the checks for this case.
             ASSERT_EQ(r.Reopen("SERV"), 1);
             ASSERT_EQ(r.sio->LinkMode(), LINK_VIA_SERVER);
         }},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps one case's mode from leaking into the next.
        EngineRig r;
        r.road->Standing(1, "01 01");
        r.StartAndBegin();
        c.quiet(r);
        r.Request(0, "01 25");
        r.Request(4, "01 25");
        r.Pass();
        EXPECT_EQ(r.Share().MailboxState(0), MAILBOX_DONE) << c.name;
        EXPECT_EQ(r.Share().MailboxState(4), MAILBOX_DONE) << c.name;
        // The answer is LEN, DID and code. The zeros behind it show that XOR and SUM are not
        // handed to the client.
        EXPECT_EQ(r.Answer(4, 5), "04 01 01 00 00") << c.name;
        // A served pass ends there; the next one does not poll either.
        r.Pass();
        // A poll of node 1 would look just like a request, so the count decides: two requests give
        // two frames, and a poll in either pass would add a third.
        EXPECT_EQ(r.road->Frames(), (std::vector<std::string>{POLL_1, POLL_1})) << c.name;
    }
}

TEST_F(Mailboxes, NotServedWhilePaused)
{
    // False means only that nobody acknowledged within 0 ms. The pause itself stays in force until
    // ResumeLinkThread.
    EXPECT_FALSE(rig.sio->PauseLinkThread(0ms)) << "no thread to acknowledge on another thread";
    rig.Request(0, "01 25");
    rig.Passes(3);
    // The request is kept, not dropped, and is answered after the resume.
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_REQUEST);
    EXPECT_EQ(rig.road->FrameCount(), 0u);
    EXPECT_EQ(rig.sleeper->Count(50ms), 3);

    rig.sio->ResumeLinkThread();
    rig.Pass();
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_DONE);
    EXPECT_EQ(rig.Answer(0, 3), "04 01 01");
}

TEST_F(Mailboxes, LengthsNoFrameCarriesAreAnsweredWithZero)
{
    // 0 and 1 are too short for a DID and a command. At the top, LEN is the length plus 2 for XOR
    // and SUM: 253 gives 255, which still fits in a byte, but 254 gives 256.
    for (int len : {0, 1, 254, 255}) {
        // Filled with nonzero bytes, so the zeros read back below prove that the request was
        // overwritten.
        std::vector<std::uint8_t> data(254, 0x01);
        rig.Request(2, static_cast<std::uint8_t>(len), data);
        rig.Pass();
        EXPECT_EQ(rig.Share().MailboxState(2), MAILBOX_DONE) << len;
        EXPECT_EQ(rig.Answer(2, 4), "00 00 00 00") << len;
    }
    EXPECT_EQ(rig.road->FrameCount(), 0u);
}

TEST_F(Mailboxes, FailedRequestTriedThreeTimesAndAnsweredWithZero)
{
    rig.Request(0, "03 25 AA BB");
    rig.Pass();
    // Four request bytes plus XOR and SUM make LEN 06. XOR is FF ^ 03 ^ 25 ^ AA ^ BB = C8, and the
    // sum 255 hex leaves 55. No reply is scripted for node 3, so the same frame goes out three
    // times.
    const std::string frame = "7E 06 03 25 AA BB C8 55 00";
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{frame, frame, frame}));
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_DONE);
    EXPECT_EQ(rig.Answer(0, 8), "00 00 00 00 00 00 00 00") << "the request's bytes are gone too";
}

TEST_F(Mailboxes, ShortAnswerLeavesNothingOfAnOlderOne)
{
    rig.road->Standing(2, "02 03 11 22 33 44 55");
    rig.Request(5, "02 12");
    rig.Pass();
    // Seven reply bytes plus 2 give LEN 09. The next answer to this mailbox is shorter, and
    // without clearing, 11 22 33 44 55 would still stand behind it.
    EXPECT_EQ(rig.Answer(5, 8), "09 02 03 11 22 33 44 55");

    rig.Request(5, "01 25");
    rig.Pass();
    EXPECT_EQ(rig.Answer(5, 8), "04 01 01 00 00 00 00 00");
}

TEST_F(Mailboxes, AllMailboxesInOnePassInOrder)
{
    rig.road->Standing(2, "02 01");
    rig.road->Standing(3, "03 01");
    // Requests are filed in the order 19, 0, 7 and aimed at nodes 3, 1, 2, so DIDs 1, 2, 3 can
    // only come from serving by mailbox number.
    rig.Request(19, "03 25");
    rig.Request(0, "01 25");
    rig.Request(7, "02 25");
    rig.Pass();
    EXPECT_EQ(rig.road->Dids(), (std::vector<int>{1, 2, 3}));
}

TEST_F(Mailboxes, ClientEventFollowsThePresenceMark)
{
    auto mine = platform::NamedEvent::Create("PeloxUser03Event");
    ASSERT_TRUE(mine);
    // A number a client wrote where the engine mirrors its handle is not used, only replaced.
    rig.Share().userEvent[3] = 77;
    rig.Share().userEvent[4] = 99;
    rig.Pass();
    // Neither user is marked present, so one pass without any request clears both numbers.
    EXPECT_EQ(rig.Share().userEvent[3], 0);
    EXPECT_EQ(rig.Share().userEvent[4], 0);

    rig.Share().SetUserPresent(3, true);
    rig.Request(3, "01 25");
    rig.Pass();
    EXPECT_EQ(rig.Share().MailboxState(3), MAILBOX_DONE);
    EXPECT_NE(rig.Share().userEvent[3], 0);
    // A wait of 0 ms succeeds only if the pass has already set the event.
    EXPECT_TRUE(mine->Wait(0ms)) << "the client's event is set";

    // The client restarts with a new event: its next answer reaches the new one.
    mine.reset();
    mine = platform::NamedEvent::Create("PeloxUser03Event");
    ASSERT_TRUE(mine);
    rig.Request(3, "01 25");
    rig.Pass();
    EXPECT_TRUE(mine->Wait(0ms));

    rig.Share().SetUserPresent(3, false);
    rig.Pass();
    // Taking the mark away is enough: the next pass clears the handle without a request.
    EXPECT_EQ(rig.Share().userEvent[3], 0);

    // Present without an event of its own: answered all the same, without a signal.
    rig.Share().SetUserPresent(6, true);
    rig.Request(6, "01 25");
    rig.Pass();
    EXPECT_EQ(rig.Share().MailboxState(6), MAILBOX_DONE);
    EXPECT_EQ(rig.Share().userEvent[6], 0);
}

TEST_F(Mailboxes, RequestFileAnswerEndsThePass)
{
    rig.requestFile->answer = true;
    rig.Request(0, "01 25");
    rig.Pass();
    EXPECT_EQ(rig.requestFile->offers.load(), 1);
    // The request waits untouched while the request file takes the pass, and is served as soon as
    // a pass is free.
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_REQUEST);
    rig.requestFile->answer = false;
    rig.Pass();
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_DONE);

    // A client of another server serves no request file.
    ASSERT_EQ(rig.Reopen("SERV"), 1);
    // Taken after Reopen, so only the pass below could change the count.
    const int offers = rig.requestFile->offers.load();
    rig.Pass();
    EXPECT_EQ(rig.requestFile->offers.load(), offers);
}

TEST_F(Mailboxes, PlanChangeDropsTheTcpConnectionFirst)
{
    rig.sio->SetPlanChanged();
    rig.Pass();
    EXPECT_EQ(rig.tcp->disconnects.load(), 1);
    EXPECT_FALSE(CMcuSioTestPeer::PlanChanged(*rig.sio));
    rig.Pass();
    // The flag was cleared by the first pass, so one plan change causes one disconnect, not one
    // per pass.
    EXPECT_EQ(rig.tcp->disconnects.load(), 1);
}
