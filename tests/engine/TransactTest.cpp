// The request path through mailbox 0 and the real link thread: replies in the caller's shape,
// failures, the busy semaphore, and the waits that end when the link thread does.

#include "platform/NamedSemaphore.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <stop_token>
#include <thread>

using enginefakes::EngineRig;
using testsupport::FromHex;
using testsupport::ToHex;
using testsupport::WaitFor;
using namespace std::chrono_literals;

namespace {

using Buffer = std::array<std::uint8_t, REQUEST_BUFFER_SIZE>;

Buffer RequestOf(const std::string& bodyHex)
{
    Buffer b{};
    const auto body = FromHex(bodyHex);
    std::copy(body.begin(), body.end(), b.begin() + 1);
    return b;
}

int Count(const std::vector<int>& v, int x)
{
    return static_cast<int>(std::count(v.begin(), v.end(), x));
}

class TransactThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(rig.Start(), 1);
        rig.Share().pollNode[1] = 0;   // nothing polled: the road sees the requests only
        ASSERT_EQ(rig.sio->RunLinkThread(), 1);
        // Past the thread's start, which clears any pause.
        ASSERT_TRUE(WaitFor([&] { return rig.sleeper->Count(3000ms) == 1; }, 10s));
    }
    void TearDown() override { rig.sio->Stop(); }
    EngineRig rig;
};

} // namespace

TEST_F(TransactThread, ReplyComesBackInTheRequestShape)
{
    rig.road->Standing(1, "01 01");
    rig.road->Standing(2, "02 03 11 22 33");
    Buffer rep{};
    rep.fill(0xEE);

    Buffer req = RequestOf("01 25");
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 1);
    EXPECT_EQ(req[0], 2);
    // LEN 4 and two bytes of it that are not part of the reply (no XOR and SUM in the mailbox).
    EXPECT_EQ(ToHex(rep.data(), 6), "04 01 01 00 00 EE");
    EXPECT_FALSE(rig.notifier->cursorOn.load());

    Buffer req2 = RequestOf("02 12");
    EXPECT_EQ(rig.sio->Transact(2, req2, rep), 1);
    EXPECT_EQ(ToHex(rep.data(), 8), "07 02 03 11 22 33 00 00");
}

TEST_F(TransactThread, FailedRequestIsTriedThreeTimesAndGivesLengthZero)
{
    Buffer rep{};
    rep.fill(0xEE);
    Buffer req = RequestOf("03 25");
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 0);
    EXPECT_EQ(rep[0], 0);
    EXPECT_EQ(Count(rig.road->Dids(), 3), 3);
}

TEST_F(TransactThread, LengthNoFrameCarriesIsRefusedAtOnce)
{
    Buffer rep{};
    rep.fill(0xEE);
    for (std::size_t len : {0u, 1u, 254u, 300u}) {
        Buffer req = RequestOf("01 25");
        EXPECT_EQ(rig.sio->Transact(len, req, rep), 0) << len;
    }
    EXPECT_EQ(rep[0], 0xEE) << "no reply given";
    EXPECT_EQ(rig.road->FrameCount(), 0u);
}

TEST_F(TransactThread, BusySemaphoreFailsAfterFiveSecondsWithNothingSent)
{
    auto other = platform::NamedSemaphore::Open(PELOX_REQUEST_SEMAPHORE);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->TryWait());
    Buffer rep{};
    rep.fill(0xEE);
    Buffer req = RequestOf("01 25");
    rig.semaphores.cap = 0ms;
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 0);
    EXPECT_EQ(rig.semaphores.Bounds(), (std::vector<std::chrono::milliseconds>{5000ms}));
    EXPECT_EQ(rep[0], 0xEE);
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_IDLE);
    EXPECT_EQ(rig.road->FrameCount(), 0u);
    EXPECT_FALSE(rig.notifier->cursorOn.load());
    EXPECT_TRUE(other->Release());
}

// While paused the thread answers nothing; the request waits and is answered after the resume.
TEST_F(TransactThread, RequestMadeWhilePausedWaitsForTheResume)
{
    rig.road->Standing(1, "01 01");
    ASSERT_TRUE(rig.sio->PauseLinkThread(10s));
    std::atomic<int> result{-1};
    std::thread request([&] {
        Buffer req = RequestOf("01 25"), rep{};
        result = rig.sio->Transact(2, req, rep);
    });
    ASSERT_TRUE(WaitFor([&] { return rig.Share().MailboxState(0) == MAILBOX_REQUEST; }, 10s));
    const int paused = rig.sleeper->Count(50ms);
    // Passes go by, each only sleeping.
    ASSERT_TRUE(WaitFor(
        [&] {
            rig.sio->WakeLinkThread();
            return rig.sleeper->Count(50ms) >= paused + 3;
        },
        10s));
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(rig.road->FrameCount(), 0u);

    rig.sio->ResumeLinkThread();
    rig.sio->WakeLinkThread();
    request.join();
    EXPECT_EQ(result.load(), 1);
}

TEST(Transact, NoLinkThreadNoRequest)
{
    EngineRig rig;
    Buffer req = RequestOf("01 25"), rep{};
    rig.Build();
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 0) << "not started";
    ASSERT_EQ(rig.Start(), 1);
    EXPECT_EQ(rig.sio->Transact(2, req, rep), 0) << "started, no thread";
    EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_IDLE);
}

TEST(Transact, WaitEndsWhenTheLinkThreadStopsRunning)
{
    EngineRig rig;
    rig.StartAndBegin();   // the thread's start on this thread: running, but no pass is made
    std::atomic<int> result{-1};
    std::thread request([&] {
        Buffer req = RequestOf("01 25"), rep{};
        result = rig.sio->Transact(2, req, rep);
    });
    ASSERT_TRUE(WaitFor([&] { return rig.Share().MailboxState(0) == MAILBOX_REQUEST; }, 10s));
    rig.sio->SetThreadRunning(false);
    request.join();
    EXPECT_EQ(result.load(), 0);
}

// A request given up, by its caller or by its bound, before the link thread came to it: it is
// never sent, and the next request waits until the thread has answered it, so that the next
// answer is its own.
TEST(Transact, GivenUpRequestIsNotSentNorItsAnswerTakenForTheNext)
{
    for (const bool byCaller : {true, false}) {
        SCOPED_TRACE(byCaller ? "abandoned by its caller" : "past its bound");
        EngineRig rig;
        rig.answerWait = byCaller ? 60s : 300ms;
        rig.StartAndBegin();   // passes are made here, one by one
        rig.PollOnly({});
        rig.road->Standing(2, "02 03 11 22 33");

        std::stop_source caller;
        auto first = std::async(std::launch::async, [&] {
            Buffer req = RequestOf("01 25"), rep{};
            return rig.sio->Transact(2, req, rep, caller.get_token());
        });
        ASSERT_TRUE(WaitFor([&] { return rig.Share().MailboxState(0) == MAILBOX_REQUEST; }, 10s));
        if (byCaller) caller.request_stop();
        ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(first.get(), 0);
        EXPECT_FALSE(rig.notifier->cursorOn.load());

        Buffer rep{};
        auto next = std::async(std::launch::async, [&] {
            Buffer req = RequestOf("02 12");
            return rig.sio->Transact(2, req, rep);
        });
        // The given-up request still stands in the mailbox: the next one is not in it yet.
        EXPECT_EQ(next.wait_for(100ms), std::future_status::timeout);
        EXPECT_EQ(rig.Share().mailbox[0].data[0], 1);
        rig.Pass();   // answers the given-up request without sending it
        ASSERT_TRUE(WaitFor([&] { return rig.Share().mailbox[0].data[0] == 2; }, 10s));
        rig.Pass();
        ASSERT_EQ(next.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(next.get(), 1);
        EXPECT_EQ(ToHex(rep.data(), 6), "07 02 03 11 22 33");
        EXPECT_EQ(rig.road->Dids(), std::vector<int>{2});
    }
}

// A request posted while the polling step is inside one of its long loops is served before the
// loop's next exchange: it waits for the exchange in progress only.
TEST(Transact, RequestIsServedBetweenTwoExchangesOfALongLoop)
{
    struct Case {
        const char* name;
        std::function<void(EngineRig&)> setUp;
        int at;   // the exchange during which the request comes
    };
    const Case cases[] = {
        {"readers behind a 318E",
         [](EngineRig& r) {
             r.PollOnly({2});
             r.Share().readerType[2] = 1;
             for (int k = 0; k < 254; ++k) r.Share().subNode[2][k] = static_cast<std::uint8_t>(k + 1);
         },
         2},   // the first reader's poll, after the network controller's own
        {"clocks of 64 network controllers",
         [](EngineRig& r) {
             for (int n = 0; n < 64; ++n) r.Share().pollNode[n] = 1;
             r.sio->ClockState().clockCheck = true;
         },
         1},   // the first controller's stop-scan; its start-scan still follows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        ASSERT_EQ(rig.Start(), 1);
        rig.Share().networkForm = 0;
        c.setUp(rig);
        rig.sio->LinkThreadBegin();
        int exchanges = 0;
        rig.road->onFrame = [&](const std::vector<std::uint8_t>&) {
            if (++exchanges == c.at) rig.Request(0, "07 25");
        };
        rig.Pass();
        const std::vector<int> dids = rig.road->Dids();
        ASSERT_GE(dids.size(), 5u);
        EXPECT_EQ(std::vector<int>(dids.begin() + 2, dids.begin() + 5), (std::vector<int>{7, 7, 7})) << "its three attempts";
        EXPECT_EQ(rig.Share().MailboxState(0), MAILBOX_DONE);
    }
}
