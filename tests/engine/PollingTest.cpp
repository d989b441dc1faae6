// The link thread's polling step, pass by pass on the scripted road: node order, what counts
// as an event, storing and deleting it, re-polls on bad dates, failure counting, GSM nodes,
// and the readers behind a network controller in form 0.

#include "records/MessageRecord.h"
#include "tests/engine/EngineRig.h"

#include <gtest/gtest.h>

using enginefakes::EngineRig;
using enginefakes::EventBody;
using enginefakes::NoEventBody318;
using enginefakes::StoredEvent;

namespace {

using Records = std::vector<std::pair<int, int>>;

const std::string POLL_1 = "7E 04 01 25 DB 01 00";
const std::string DELETE_1 = "7E 07 01 37 44 45 4C 84 91 00";

class Polling : public ::testing::Test {
protected:
    void SetUp() override { rig.StartAndBegin(); }
    EngineRig rig;
};

} // namespace

TEST_F(Polling, LostAfterThreeFailuresThenBack)
{
    rig.Share().failCount[1] = 0;
    std::vector<int> counts;
    for (int i = 0; i < 5; ++i) {
        rig.Pass();
        counts.push_back(rig.Share().failCount[1]);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 3}));
    EXPECT_EQ(rig.events->SystemRecords(), (Records{{1, EV_NODE_LOST}}));

    rig.road->Standing(1, "01 01");
    rig.Pass();
    EXPECT_EQ(rig.Share().failCount[1], 0);
    EXPECT_EQ(rig.events->SystemRecords(), (Records{{1, EV_NODE_LOST}, {1, EV_NODE_BACK}}));
    rig.Pass();
    EXPECT_EQ(rig.events->SystemRecords().size(), 2u);
}

TEST_F(Polling, AfterARebuildTheFirstAnswerIsBackAndFailuresWriteNothing)
{
    ASSERT_EQ(rig.Share().failCount[1], 0xFF);
    rig.Passes(4);
    EXPECT_EQ(rig.Share().failCount[1], 0xFF);
    EXPECT_TRUE(rig.events->SystemRecords().empty());

    rig.road->Standing(1, "01 01");
    rig.Pass();
    EXPECT_EQ(rig.events->SystemRecords(), (Records{{1, EV_NODE_BACK}}));
    EXPECT_EQ(rig.Share().failCount[1], 0);
}

TEST_F(Polling, WhatCountsAsAnAnswer)
{
    struct Case {
        int type;
        const char* reply;
        bool answered;
    };
    const Case cases[] = {
        {0, "01 01", true},  {0, "01 04", false}, {9, "01 04", true},  {16, "01 04", true},
        {0, "01 02", false}, {0, "01 03", false}, {0, "", false},
    };
    for (const Case& c : cases) {
        rig.Share().nodeType[1] = c.type;
        rig.Share().failCount[1] = 1;
        rig.road->Silence(1);
        if (*c.reply) rig.road->Standing(1, c.reply);
        rig.Pass();
        EXPECT_EQ(rig.Share().failCount[1], c.answered ? 0 : 2) << "type " << c.type << " reply " << c.reply;
    }
}

TEST_F(Polling, NodesArePolledInTurn)
{
    rig.PollOnly({1, 5, 200});
    rig.Passes(7);
    EXPECT_EQ(rig.road->Dids(), (std::vector<int>{1, 5, 200, 1, 5, 200, 1}));
}

TEST_F(Polling, NoPolledNodeEndsTheStep)
{
    rig.PollOnly({});
    EXPECT_TRUE(rig.Pass());
    EXPECT_EQ(rig.road->FrameCount(), 0u);
    rig.road->Standing(1, "01 01");
    rig.Request(0, "01 25");
    rig.Pass();
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_DONE);
    // A plan with node 0 alone is found too.
    rig.PollOnly({0});
    rig.Passes(2);
    EXPECT_EQ(rig.road->Dids(), (std::vector<int>{1, 0, 0}));
}

TEST_F(Polling, EventIsStoredThenDeleted)
{
    rig.road->Queue(1, EventBody(1));
    rig.road->Standing(1, "01 01");
    rig.Pass();
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{POLL_1, DELETE_1}));
    const auto ev = rig.events->Events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].node, 1);
    EXPECT_EQ(ev[0].rePolls, 0);
    // From LEN on, through XOR and SUM.
    EXPECT_EQ(ev[0].frame.substr(0, 3 * 4), "1C 01 03 01 ");
    EXPECT_EQ(ev[0].frame.size(), 3u * 29 - 1);
    EXPECT_EQ(rig.events->SystemRecords(), (Records{{1, EV_NODE_BACK}}));
}

TEST(PollingForms, WhatIsAnEvent)
{
    struct Case {
        const char* name;
        std::int32_t form;
        int dataBytes;   // after DID and code; LEN = dataBytes + 4
        std::uint8_t byte6;
        bool event;
    };
    const Case cases[] = {
        {"form 1, LEN 22", 1, 18, 0, false},       {"form 1, LEN 23", 1, 19, 0, true},
        {"form 1, LEN 39 with 0x33", 1, 35, 0x33, false}, {"form 1, LEN 39", 1, 35, 0x34, true},
        {"form 0, LEN 6", 0, 2, 0, true}, {"form 0, LEN 39", 0, 35, 0x34, true},          {"form 0, LEN 39 with 0x33", 0, 35, 0x33, false},
        {"form 2, LEN 23", 2, 19, 0, true},
    };
    for (const Case& c : cases) {
        EngineRig r;
        r.StartAndBegin();
        r.Share().networkForm = c.form;
        std::string body = "01 03";
        for (int i = 0; i < c.dataBytes; ++i) body += i == 2 ? " " + testsupport::ToHex(&c.byte6, 1) : " 00";
        r.road->Standing(1, body);
        r.Pass();
        EXPECT_EQ(r.events->Events().size(), c.event ? 1u : 0u) << c.name;
    }
}

// The status frame a controller answers in place of an event (LEN 39, 0x33 at frame byte 6) is
// an answer: a controller that gives it at every poll is not lost. A short data reply is not.
TEST(PollingForms, TheNoEventStatusFrameIsAnAnswer)
{
    struct Case {
        const char* name;
        std::int32_t form;
        int dataBytes;
        std::uint8_t byte6;
        bool answered;
    };
    const Case cases[] = {
        {"form 0, status frame", 0, 35, 0x33, true},
        {"form 1, status frame", 1, 35, 0x33, true},
        {"form 1, LEN 22", 1, 18, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        r.StartAndBegin();
        r.Share().networkForm = c.form;
        r.Share().failCount[1] = 2;
        std::string body = "01 03";
        for (int i = 0; i < c.dataBytes; ++i) body += i == 2 ? " " + testsupport::ToHex(&c.byte6, 1) : " 00";
        r.road->Standing(1, body);
        r.Pass();
        EXPECT_TRUE(r.events->Events().empty());
        EXPECT_EQ(r.Share().failCount[1], c.answered ? 0 : 3);
        EXPECT_EQ(r.events->SystemRecords(), c.answered ? Records{} : (Records{{1, EV_NODE_LOST}}));
    }
}

TEST_F(Polling, BadDateIsPolledFourTimesThenLoggedAndDeleted)
{
    rig.road->Standing(1, EventBody(1, 0x40));
    rig.events->judge = [](const StoredEvent& e) {
        return e.rePolls < 3 ? EventSinkResult::RePoll : EventSinkResult::ErrorLogged;
    };
    rig.Pass();
    std::vector<int> rePolls;
    for (const auto& e : rig.events->Events()) rePolls.push_back(e.rePolls);
    EXPECT_EQ(rePolls, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{POLL_1, POLL_1, POLL_1, POLL_1, DELETE_1}));
}

TEST_F(Polling, RePollWithoutEventCountsAsThatReply)
{
    rig.road->Queue(1, EventBody(1, 0x40));
    rig.road->Standing(1, "01 01");
    rig.Share().failCount[1] = 2;
    rig.events->judge = [](const StoredEvent&) { return EventSinkResult::RePoll; };
    rig.Pass();
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{POLL_1, POLL_1}));
    EXPECT_EQ(rig.Share().failCount[1], 0);
}

TEST_F(Polling, EventNotStoredIsNotDeleted)
{
    rig.road->Standing(1, EventBody(1));
    rig.events->judge = [](const StoredEvent&) { return EventSinkResult::Kept; };
    rig.Pass();
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{POLL_1}));
    EXPECT_EQ(rig.Share().failCount[1], 0) << "the node answered";
}

TEST_F(Polling, UnknownNetworkFormPollsNothing)
{
    rig.Share().networkForm = 7;
    rig.Pass();
    rig.Share().networkForm = -1;
    rig.Pass();
    EXPECT_EQ(rig.road->FrameCount(), 0u);
}

TEST_F(Polling, NetFormsPollWithTheirCommands)
{
    rig.Share().networkForm = 2;
    rig.road->Standing(1, EventBody(1));
    rig.Pass();
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{"7E 04 01 41 BF 01 00", "7E 07 01 40 44 45 4C F3 09 00"}));
}

TEST_F(Polling, GsmNodeKeepsTheScanWhileItDelivers)
{
    rig.PollOnly({1, 5});
    rig.gsm->nodes = {1};
    rig.road->Queue(1, EventBody(1));
    rig.road->Queue(1, "01 01");   // the delete
    rig.road->Standing(1, "01 01");
    rig.road->Standing(5, "05 01");
    rig.Pass();   // event: the scan stays
    rig.gsm->stayOnNode = true;
    rig.Pass();   // empty, but the call is up: the scan stays, the poll does not count
    rig.gsm->stayOnNode = false;
    rig.Pass();   // empty, counted: the scan moves on
    rig.Pass();
    EXPECT_EQ(rig.road->Dids(), (std::vector<int>{1, 1, 1, 1, 5}));
    EXPECT_EQ(rig.gsm->afterEvent, std::vector<int>{1});
    EXPECT_EQ(rig.gsm->afterEmpty, (std::vector<int>{1, 1}));
}

// Form 0: network controller 2 with readers 7 and 9 behind it.
TEST(PollingForms, ReadersBehindANetworkControllerAreRelayed)
{
    struct Case {
        std::uint8_t readerType;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {1,
         {"7E 04 02 25 D8 FF 00", "7E 07 02 47 02 07 25 9A 11 00", "7E 0A 02 47 05 07 37 44 45 4C C2 23 00",
          "7E 07 02 47 02 09 25 94 0D 00"}},
        {2,
         {"7E 04 02 25 D8 FF 00", "7E 07 02 47 02 07 41 FE 91 00", "7E 0A 02 47 05 07 40 44 45 4C B5 1F 00",
          "7E 07 02 47 02 09 41 F0 85 00"}},
    };
    for (const Case& c : cases) {
        EngineRig r;
        r.StartAndBegin();
        ShareBlock& b = r.Share();
        b.networkForm = 0;
        r.PollOnly({2});
        b.readerType[2] = c.readerType;
        b.subNode[2][0] = 7;
        b.subNode[2][5] = 9;
        r.road->Queue(2, NoEventBody318(2));   // the controller's own poll: nothing
        // Reader 7's event, relayed: inner LEN, DID, code, data (LEN 26 outside).
        r.road->Queue(2, "1C 07 03 01 0F 1E 08 06 11 05 18 09 04 D2 00 00 00 00 00 00 00 00 00 00");
        r.road->Queue(2, "02 01");   // the delete
        r.road->Queue(2, "04 09 01"); // reader 9: no event
        r.Pass();
        EXPECT_EQ(r.road->Frames(), c.frames) << int(c.readerType);
        const auto ev = r.events->ReaderEvents();
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].controller, 2);
        EXPECT_EQ(ev[0].sub, 7);
        EXPECT_EQ(ev[0].frame.substr(0, 8), "1A 1C 07");
        EXPECT_TRUE(r.events->Events().empty());
    }
}

TEST_F(Polling, ReaderEventNotStoredIsNotDeleted)
{
    ShareBlock& b = rig.Share();
    b.networkForm = 0;
    rig.PollOnly({2});
    b.readerType[2] = 1;
    b.subNode[2][0] = 7;
    rig.events->storeReaderEvents = false;
    rig.road->Queue(2, NoEventBody318(2));
    rig.road->Queue(2, "1C 07 03 01 0F 1E 08 06 11 05 18 09 04 D2 00 00 00 00 00 00 00 00 00 00");
    rig.Pass();
    EXPECT_EQ(rig.road->FrameCount(), 2u);
    EXPECT_EQ(rig.events->ReaderEvents().size(), 1u);
}

// A late reply of node 1 read while node 5 is polled is no reply of node 5: nothing is stored
// and no "DEL" goes to node 5, whose own event would go unread.
TEST_F(Polling, ReplyOfAnotherNodeCountsAsNoReply)
{
    rig.PollOnly({5});
    rig.Share().failCount[5] = 0;
    rig.road->Queue(5, EventBody(1));
    rig.Pass();
    EXPECT_TRUE(rig.events->Events().empty());
    EXPECT_EQ(rig.road->Frames(), (std::vector<std::string>{"7E 04 05 25 DF 09 00"}));
    EXPECT_EQ(rig.Share().failCount[5], 1);

    // Behind a network controller the inner DID names the reader.
    rig.road->ClearFrames();
    ShareBlock& b = rig.Share();
    b.networkForm = 0;
    rig.PollOnly({2});
    b.readerType[2] = 1;
    b.subNode[2][0] = 7;
    rig.road->Queue(2, NoEventBody318(2));
    rig.road->Queue(2, "1C 08 03 01 0F 1E 08 06 11 05 18 09 04 D2 00 00 00 00 00 00 00 00 00 00");
    rig.Pass();
    EXPECT_EQ(rig.road->FrameCount(), 2u) << "no delete";
    EXPECT_TRUE(rig.events->ReaderEvents().empty());
}

// A GSM call reaches its one node: its replies are taken whatever DID they carry.
TEST_F(Polling, GsmNodesReplyIsTakenWhateverItsDid)
{
    rig.PollOnly({5});
    rig.gsm->nodes = {5};
    rig.road->Queue(5, EventBody(1));
    rig.Pass();
    EXPECT_EQ(rig.events->Events().size(), 1u);
}

// An event that cannot be stored comes again at every poll: for the GSM rules it is an empty
// poll, so the call ends after its empty polls and the scan moves on; the node answered.
TEST_F(Polling, GsmNodesKeptEventCountsAsAnEmptyPoll)
{
    rig.PollOnly({1, 5});
    rig.gsm->nodes = {1};
    rig.Share().failCount[1] = 2;
    rig.Share().failCount[5] = 0;
    rig.road->Standing(1, EventBody(1));
    rig.road->Standing(5, "05 01");
    rig.events->judge = [](const StoredEvent&) { return EventSinkResult::Kept; };
    rig.gsm->stayOnNode = true;
    rig.Pass();   // the call is up and has empty polls left: the scan stays
    rig.gsm->stayOnNode = false;
    rig.Pass();   // the call is over: the scan moves on
    rig.Pass();
    EXPECT_EQ(rig.road->Dids(), (std::vector<int>{1, 1, 5}));
    EXPECT_TRUE(rig.gsm->afterEvent.empty());
    EXPECT_EQ(rig.gsm->afterEmpty, (std::vector<int>{1, 1}));
    EXPECT_EQ(rig.Share().failCount[1], 0) << "the node answered";
    EXPECT_EQ(rig.events->SystemRecords(), (Records{}));
}

// A pause asked for while the readers behind a network controller are polled ends their loop
// after the current reader: 254 silent readers would otherwise hold it off for minutes.
TEST_F(Polling, APauseAskedEndsTheReadersLoop)
{
    ShareBlock& b = rig.Share();
    b.networkForm = 0;
    rig.PollOnly({2});
    b.readerType[2] = 1;
    b.subNode[2][0] = 7;
    b.subNode[2][5] = 9;
    rig.events->onReaderEvent = [&] { rig.sio->PauseLinkThread(std::chrono::milliseconds(0)); };
    rig.road->Queue(2, NoEventBody318(2));
    rig.road->Queue(2, "1C 07 03 01 0F 1E 08 06 11 05 18 09 04 D2 00 00 00 00 00 00 00 00 00 00");
    rig.road->Queue(2, "02 01");   // reader 7's delete
    rig.Pass();
    EXPECT_EQ(rig.road->FrameCount(), 3u) << "reader 9 is not polled";
    rig.sio->ResumeLinkThread();
}
