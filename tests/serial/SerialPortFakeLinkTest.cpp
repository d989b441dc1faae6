// SerialPort over a scripted device: what only a scripted device can show (line errors, a
// read racing a purge, a broken device, the reader's wake-up) and the hand-over timing.

#include "serial/SerialPort.h"
#include "serial/include/PeloxComm.h"
#include "tests/serial/FakeSerialLink.h"
#include "tests/support/Hex.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;
using serial::SerialPort;
using testsupport::FromHex;
using testsupport::ToHex;
using testsupport::WaitFor;
using Clock = std::chrono::steady_clock;

namespace {

class FakePort : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(port.Open(0));
        ASSERT_TRUE(ReaderBlocked());
    }

    bool ReaderBlocked()
    {
        return WaitFor([&] {
            std::lock_guard<std::mutex> lk(script->mutex);
            return script->readsInProgress > 0;
        }, 2s);
    }
    void AnswerWith(std::function<void()> answer)
    {
        std::lock_guard<std::mutex> lk(script->mutex);
        script->onWrite = [answer](const FakeSerialLink::Bytes&) { answer(); };
    }

    std::shared_ptr<FakeSerialLink::Script> script = std::make_shared<FakeSerialLink::Script>();
    std::atomic<Clock::rep> fakeNow{Clock::now().time_since_epoch().count()};
    SerialPort port{std::make_unique<FakeSerialLink>(script),
                    [this] { return Clock::time_point(Clock::duration(fakeNow.load())); }};
};

TEST_F(FakePort, LineErrorEndsTheWaitAtOnceWithoutAFrame)
{
    AnswerWith([this] { script->PushLineError(); });
    int purgesBefore = 0;
    {
        std::lock_guard<std::mutex> lk(script->mutex);
        purgesBefore = script->purges;
    }
    const auto request = FromHex("01 25");
    std::uint8_t reply[SP_MAX_FRAMED_REPLY];
    std::uint16_t count = 2;
    const auto start = Clock::now();
    EXPECT_EQ(port.Transact(request.data(), reply, count), SP_WRITTEN | SP_LINE_ERROR);
    EXPECT_LT(Clock::now() - start, 2s) << "long before the 3500 ms reply wait";
    EXPECT_EQ(count, 0);
    std::lock_guard<std::mutex> lk(script->mutex);
    EXPECT_EQ(script->purges, purgesBefore + 2) << "the transaction's purge, then the reader's";
}

// A write without a reply buffer reports 0 even when the reply is parsed before the call
// returns (an instant far end, a caller preempted after its write).
TEST_F(FakePort, WriteOnlyReportsNoReplyHoweverSoonOneComes)
{
    AnswerWith([this] {
        script->PushBytes(FromHex("7E 04 01 03 FD 01"));
        WaitFor([&] { return (port.Status() & SP_FRAME_OK) != 0; }, 2s);
    });
    const auto request = FromHex("01 25");
    std::uint16_t count = 2;
    EXPECT_EQ(ReadWritePComm(reinterpret_cast<PeloxPort*>(&port), request.data(), nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(port.Status() & SP_WRITTEN, 0u);
}

// A read that completed just as the transaction's purge came must not feed its bytes to the
// parser after the reset: here they would start a frame that swallows the real reply.
TEST_F(FakePort, BytesReadBeforeThePurgeNeverReachTheReply)
{
    {
        std::lock_guard<std::mutex> lk(script->mutex);
        script->staleOnAbort = FromHex("7E 02");
    }
    AnswerWith([this] { script->PushBytes(FromHex("7E 04 01 25 DB 01")); });
    const auto request = FromHex("01 25");
    std::uint8_t reply[SP_MAX_FRAMED_REPLY];
    std::uint16_t count = 2;
    EXPECT_EQ(port.Transact(request.data(), reply, count), SP_WRITTEN | SP_GOT_START | SP_GOT_LEN | SP_FRAME_OK);
    EXPECT_EQ(ToHex(reply, count), "7E 04 01 25 DB 01");
    std::lock_guard<std::mutex> lk(script->mutex);
    EXPECT_TRUE(script->staleOnAbort.empty()) << "the racing read did happen";
}

TEST_F(FakePort, CloseWakesTheBlockedReaderAtOnce)
{
    const auto start = Clock::now();
    EXPECT_TRUE(port.Close());
    EXPECT_LT(Clock::now() - start, 2s) << "the reader's read would block 3.5 s on its own";
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(port.Close()) << "closing twice changes nothing";
    std::lock_guard<std::mutex> lk(script->mutex);
    EXPECT_FALSE(script->open);
}

TEST_F(FakePort, ABrokenDeviceIsNotSpunOn)
{
    port.Close();
    {
        std::lock_guard<std::mutex> lk(script->mutex);
        script->failReadsAtOnce = true;
        script->reads = 0;
    }
    ASSERT_TRUE(port.Open(0));
    const auto start = Clock::now();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lk(script->mutex);
        return script->reads >= 5;
    }, 5s));
    EXPECT_GE(Clock::now() - start, 50ms) << "four pauses between five failed reads";
}

// A monitor polling the port in framed mode gets whole frames: a frame still arriving stays
// until the line has been quiet for 25 ms, and then goes as far as it came.
TEST_F(FakePort, FramedHandOverWaitsForAFrameStillArriving)
{
    port.SetCommType(SP_TYPE_FRAMED);
    script->PushBytes(FromHex("7E 04 01"));
    ASSERT_TRUE(WaitFor([&] { return port.Held() == 3; }, 2s));
    std::uint8_t buf[512];
    std::uint16_t count = sizeof buf;
    EXPECT_EQ(port.Read(buf, count), 0);
    EXPECT_EQ(count, 0);

    script->PushBytes(FromHex("25 DB 01"));
    ASSERT_TRUE(WaitFor([&] { return (port.Status() & SP_FRAME_OK) != 0; }, 2s));
    count = sizeof buf;
    EXPECT_EQ(port.Read(buf, count), 6) << "a complete frame goes at once";
    EXPECT_EQ(ToHex(buf, count), "7E 04 01 25 DB 01");

    script->PushBytes(FromHex("7E 09 01 03"));
    ASSERT_TRUE(WaitFor([&] { return port.Held() == 4; }, 2s));
    fakeNow += Clock::duration(25ms).count();
    count = sizeof buf;
    EXPECT_EQ(port.Read(buf, count), 4) << "after 25 ms of quiet the part that came goes";
    EXPECT_EQ(ToHex(buf, count), "7E 09 01 03");
}

} // namespace
