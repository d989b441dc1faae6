// The C interface on pty pairs, with the test playing the controller or the modem.

#include "serial/SerialPort.h"
#include "serial/include/PeloxComm.h"
#include "tests/serial/PtyController.h"
#include "tests/support/Hex.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using testsupport::FromHex;
using testsupport::ToHex;
using testsupport::WaitFor;
using Bytes = PtyController::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

// Body only: the framed write puts 7E, LEN, XOR and SUM around it, so these two bytes go out as 7E
// 04 01 25 DB 01.
const Bytes kPoll = FromHex("01 25");
// Node 1 answers 0x03 without data: XOR = FF ^ 01 ^ 03 = FD, SUM = 01 + 03 + FD = 01.
const Bytes kReplyNode1 = FromHex("7E 04 01 03 FD 01");
// XOR = FF ^ 02 ^ 03 = FE, SUM = 02 + 03 + FE = 103, cut to the byte 03.
const Bytes kReplyNode2 = FromHex("7E 04 02 03 FE 03");

// Opens COM1 on the slave side of a pty before any far end runs. A test then calls Answer() or
// AnswerFrames() to start the thread on the master side, or uses the port without one.
class PtyPort : public testing::Test {
protected:
    void SetUp() override
    {
        // The link must be there before the open: port index 0 stands for COM1, index 1 for COM2
        // and so on.
        env.LinkDevice("COM1", pty.SlavePath());
        port = CreatePPort();
        ASSERT_NE(port, nullptr);
        ASSERT_EQ(OpenPComm(port, 0), 1);
    }
    void TearDown() override
    {
        // The port is deleted while the pty is still open. The reset then joins the controller's
        // thread, which uses the master descriptor, before the pty member is destroyed.
        EXPECT_EQ(DeletePPort(port), 1);
        controller.reset();
    }
    // A null callback makes a controller that records and never answers. Calling this again
    // destroys the earlier controller first, and with it the bytes it had recorded.
    void Answer(PtyController::Answer answer) { controller.emplace(pty.MasterFd(), std::move(answer)); }
    void AnswerFrames(Bytes reply)
    {
        Answer(PtyController::PerFrame([reply](const Bytes&) { return reply; }));
    }
    // Goes round the C interface: the cast is valid only as long as the handle is the address of
    // the SerialPort itself.
    std::uint16_t Held() { return reinterpret_cast<serial::SerialPort*>(port)->Held(); }

    testsupport::TestEnv env;
    testsupport::PtyPair pty;
    std::optional<PtyController> controller;
    PeloxPort* port = nullptr;
};

// LEN counts the body plus XOR and SUM, so 250 bytes give LEN 252 and 254 bytes on the line. The
// count goes in as the body length and comes back as the reply length, which is why it is set
// again before each call.
TEST_F(PtyPort, FramedRequestsOfZeroAndTwoHundredFiftyBytesGoOutTwoHundredFiftyOneDoNot)
{
    Answer(nullptr);
    Bytes big(251);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);

    std::uint16_t count = 251;
    EXPECT_EQ(ReadWritePComm(port, big.data(), nullptr, &count), 0);
    EXPECT_EQ(GetPCommStatus(port), SP_TOO_LONG);
    EXPECT_EQ(count, 0);

    count = 0;
    EXPECT_EQ(ReadWritePComm(port, nullptr, nullptr, &count), 0);
    EXPECT_EQ(GetPCommStatus(port), SP_WRITTEN);
    count = 250;
    EXPECT_EQ(ReadWritePComm(port, big.data(), nullptr, &count), 0) << "no reply buffer: write only";
    EXPECT_EQ(GetPCommStatus(port), SP_WRITTEN);
    EXPECT_EQ(count, 0);

    // The line carries the empty frame first: the 251-byte request sent nothing.
    ASSERT_TRUE(WaitFor([&] { return controller->Received().size() >= 4 + 254; }, 2s));
    // The wait above ends at 258 bytes or more; the exact size check on this copy then shows that
    // nothing extra had arrived by now.
    const Bytes line = controller->Received();
    ASSERT_EQ(line.size(), 4u + 254u);
    EXPECT_EQ(ToHex(Bytes(line.begin(), line.begin() + 4)), "7E 02 FF FF");
    EXPECT_EQ(line[4], 0x7E);
    EXPECT_EQ(line[5], 252);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 250, line.begin() + 6));
}

// One answer of the far end and what the caller must see: onLine is sent as it stands, result is
// the return value, and reply is the part that lands in the buffer.
struct ReplyCase {
    const char* name;
    const char* onLine;
    int result;
    std::uint32_t status;
    const char* reply;
};

// The bits shared by the cases below, good or bad: the request went out, and a start byte and a
// LEN came back.
constexpr std::uint32_t kDone = SP_WRITTEN | SP_GOT_START | SP_GOT_LEN;

// Each bad case breaks one checksum. BadXor carries FE for FD, but its SUM 01 + 03 + FE = 02 fits
// the wrong byte, so the XOR bit stands alone. BadSum keeps the right XOR and ends in 02 for 01.
const ReplyCase kReplyCases[] = {
    {"Good", "7E 04 01 03 FD 01", 1, kDone | SP_FRAME_OK, "7E 04 01 03 FD 01"},
    {"NoiseAndTail", "00 13 7E 04 01 03 FD 01 55 7E", 1, kDone | SP_FRAME_OK, "7E 04 01 03 FD 01"},
    {"BadXor", "7E 04 01 03 FE 02", 0, kDone | SP_FRAME_BAD | SP_XOR_ERROR, "7E 04 01 03 FE 02"},
    {"BadSum", "7E 04 01 03 FD 02", 0, kDone | SP_FRAME_BAD | SP_SUM_ERROR, "7E 04 01 03 FD 02"},
    {"EmptyFrame", "7E 02 FF FF", 1, kDone | SP_FRAME_OK, "7E 02 FF FF"},
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// PtyPort already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PtyReply : public PtyPort, public testing::WithParamInterface<ReplyCase> {};

TEST_P(PtyReply, IsHandedOverWithItsBits)
{
    const ReplyCase& c = GetParam();
    AnswerFrames(FromHex(c.onLine));
    std::uint8_t reply[SP_MAX_FRAMED_REPLY] = {};
    std::uint16_t count = static_cast<std::uint16_t>(kPoll.size());
    EXPECT_EQ(ReadWritePComm(port, kPoll.data(), reply, &count), c.result);
    EXPECT_EQ(GetPCommStatus(port), c.status);
    // A bad frame is handed over too: the call returns 0, yet count and buffer hold the frame, so
    // the status has to tell it from silence.
    EXPECT_EQ(ToHex(reply, count), c.reply);
    EXPECT_EQ(ToHex(controller->Received()), "7E 04 01 25 DB 01");
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Framed, PtyReply, testing::ValuesIn(kReplyCases),
                         [](const testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

TEST_F(PtyPort, NoReplyAfterThreeAndAHalfSeconds)
{
    // An empty answer differs from nullopt: it uses up the pending request and writes nothing, so
    // the far end has heard the request and stays silent.
    Answer(PtyController::PerFrame([](const Bytes&) { return Bytes{}; }));
    std::uint8_t reply[SP_MAX_FRAMED_REPLY];
    std::uint16_t count = 2;
    const auto start = Clock::now();
    EXPECT_EQ(ReadWritePComm(port, kPoll.data(), reply, &count), 0);
    const auto took = Clock::now() - start;
    EXPECT_EQ(GetPCommStatus(port), SP_WRITTEN | SP_NO_REPLY);
    EXPECT_EQ(count, 0);
    // The lower bound leaves 100 ms below the 3.5 s wait; the upper one is wide so that a busy
    // machine does not fail the test.
    EXPECT_GE(took, 3400ms);
    EXPECT_LT(took, 15s);
}

TEST_F(PtyPort, RawModeExchangesModemText)
{
    Answer([](const Bytes& pending) -> std::optional<Bytes> {
        // The text may arrive in several reads, so the answer waits for the closing CR LF. The
        // size test comes first because size() - 2 would wrap below two bytes.
        if (pending.size() < 2 || pending[pending.size() - 2] != '\r' || pending.back() != '\n') return std::nullopt;
        const std::string ok = "\r\nOK\r\n";
        return Bytes(ok.begin(), ok.end());
    });
    ASSERT_EQ(SetCommType(port, SP_TYPE_RAW), 1);
    const std::string at = "ATV0+CHUP\r\n";
    std::uint8_t reply[SP_MAX_RAW_REPLY];
    std::uint16_t count = static_cast<std::uint16_t>(at.size());
    EXPECT_EQ(ReadWritePComm(port, reinterpret_cast<const std::uint8_t*>(at.data()), reply, &count), 1);
    // Raw mode has no start byte or LEN, so those bits stay clear and SP_FRAME_OK just marks that
    // bytes came.
    EXPECT_EQ(GetPCommStatus(port), SP_WRITTEN | SP_FRAME_OK);
    EXPECT_EQ(std::string(reply, reply + count), "\r\nOK\r\n");
    EXPECT_EQ(ToHex(controller->Received()), ToHex(Bytes(at.begin(), at.end()))) << "sent as it is";

    // A raw request longer than the transmit buffer is refused whole.
    Bytes huge(SP_MAX_RAW_REQUEST + 1, 'A');
    count = static_cast<std::uint16_t>(huge.size());
    EXPECT_EQ(ReadWritePComm(port, huge.data(), reply, &count), 0);
    EXPECT_EQ(GetPCommStatus(port), SP_TOO_LONG);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(controller->Received().size(), at.size()) << "nothing of it on the line";
}

TEST_F(PtyPort, ReadPCommHandsOverTheCapacityAndTellsWhatWasHeld)
{
    Answer(nullptr);
    // In raw mode the burst is kept byte for byte; the framed parser would drop what comes before
    // a 7E.
    ASSERT_EQ(SetCommType(port, SP_TYPE_RAW), 1);
    Bytes burst(600);
    for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i * 3);
    controller->Send(burst);
    // Reading earlier could hand over a part of the burst and make the counts below depend on
    // timing.
    ASSERT_TRUE(WaitFor([&] { return Held() == 600; }, 2s));

    std::uint8_t buf[512];
    std::uint16_t count = sizeof buf;
    EXPECT_EQ(ReadPComm(port, buf, &count), 1);
    // The count returned is what was held, not what was copied: 600 against 512. A caller must
    // limit it to its own capacity before using the buffer.
    EXPECT_EQ(count, 600);
    EXPECT_TRUE(std::equal(buf, buf + 512, burst.begin()));
    EXPECT_EQ(GetPCommStatus(port), 0u);
    count = sizeof buf;
    EXPECT_EQ(ReadPComm(port, buf, &count), 0) << "the other 88 bytes are gone";
    EXPECT_EQ(count, 0);
}

// A monitor hands frames over by polling, so a frame that follows another within a read
// must wait for the next hand-over instead of being dropped with the verdict of the first.
class PtyFramesBackToBack : public PtyPort, public testing::WithParamInterface<int> {};

TEST_P(PtyFramesBackToBack, AreAllHandedOverInOrder)
{
    Answer(nullptr);
    const std::vector<Bytes> frames = {kReplyNode1, FromHex("7E 02 FF FF"), kReplyNode2,
                                       FromHex("7E 04 01 25 DB 01")};
    const auto gap = std::chrono::milliseconds(GetParam());
    // Without a gap the frames go out in one write, so several can reach the port in a single
    // read. With a gap each has its own write and may arrive while an earlier one still waits.
    if (gap.count() == 0) {
        Bytes all;
        for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
        controller->Send(all);
    } else {
        for (const Bytes& f : frames) {
            controller->Send(f);
            std::this_thread::sleep_for(gap);   // the gap on the line, not a wait for the port
        }
    }

    std::vector<std::string> got;
    // The result of the wait is ignored on purpose: after a timeout the comparison below shows
    // which frames are missing or out of order.
    WaitFor([&] {
        std::uint8_t buf[512];
        std::uint16_t count = sizeof buf;
        if (ReadPComm(port, buf, &count) == 1) got.push_back(ToHex(buf, count));
        return got.size() >= frames.size();
    }, 3s);
    std::vector<std::string> sent;
    for (const Bytes& f : frames) sent.push_back(ToHex(f));
    EXPECT_EQ(got, sent);
}

INSTANTIATE_TEST_SUITE_P(GapMs, PtyFramesBackToBack, testing::Values(0, 5, 15));

TEST_F(PtyPort, ConfigureSetsSpeedAndParityAndKeepsWhatItIsNotGiven)
{
    // Terminal settings belong to the device and not to a descriptor, so a second open of the
    // slave sees what the port has set.
    auto line = [&] {
        termios t{};
        const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::tcgetattr(fd, &t);
        ::close(fd);
        return t;
    };
    // A pty drops PARENB from its settings; the parity check (INPCK) and PARODD stay.
    auto parity = [](const termios& t) { return (t.c_iflag & INPCK) | (t.c_cflag & PARODD); };
    termios t = line();
    EXPECT_EQ(::cfgetospeed(&t), B9600) << "as opened";
    EXPECT_EQ(parity(t), 0u);

    // Parity 2 is odd: it turns on both the input check and PARODD.
    EXPECT_EQ(ConfigPCommParity(port, 19200, 2), 1);
    t = line();
    EXPECT_EQ(::cfgetospeed(&t), B19200);
    EXPECT_EQ(parity(t), static_cast<tcflag_t>(INPCK | PARODD));

    EXPECT_EQ(ConfigPCommParity(port, 57600, 3), 1);
    t = line();
    EXPECT_EQ(::cfgetospeed(&t), B57600);
    EXPECT_EQ(parity(t), static_cast<tcflag_t>(INPCK | PARODD)) << "parity 3 keeps the parity";

    // Speed and parity are handled apart: 115200 leaves B57600 in place, while the odd parity is
    // still cleared.
    EXPECT_EQ(ConfigPComm(port, 115200), 1);
    t = line();
    EXPECT_EQ(::cfgetospeed(&t), B57600) << "above 57600 keeps the speed";
    EXPECT_EQ(parity(t), 0u) << "ConfigPComm means no parity";
}

TEST_F(PtyPort, TwoPortsAtOnceKeepTheirFramesApart)
{
    testsupport::PtyPair pty2;
    env.LinkDevice("COM2", pty2.SlavePath());
    AnswerFrames(kReplyNode1);
    // Declared after pty2, so it is destroyed first and its thread has ended before the pty goes.
    PtyController controller2(pty2.MasterFd(), PtyController::PerFrame([](const Bytes&) { return kReplyNode2; }));
    PeloxPort* port2 = CreatePPort();
    ASSERT_EQ(OpenPComm(port2, 1), 1);

    // Each thread has its own port and counter, and the counters are read after the joins, so no
    // lock is needed. A reply that strayed from the other port would not equal the expected frame
    // and would leave the counter below 20.
    auto run = [](PeloxPort* p, const Bytes& expected, int* good) {
        for (int i = 0; i < 20; ++i) {
            std::uint8_t reply[SP_MAX_FRAMED_REPLY];
            std::uint16_t count = static_cast<std::uint16_t>(kPoll.size());
            if (ReadWritePComm(p, kPoll.data(), reply, &count) == 1 && Bytes(reply, reply + count) == expected) ++*good;
        }
    };
    int good1 = 0, good2 = 0;
    std::thread t1(run, port, kReplyNode1, &good1);
    std::thread t2(run, port2, kReplyNode2, &good2);
    t1.join();
    t2.join();
    EXPECT_EQ(good1, 20);
    EXPECT_EQ(good2, 20);
    EXPECT_EQ(DeletePPort(port2), 1);
}

TEST_F(PtyPort, OpenOnAnOpenObjectClosesTheOldPortFirstEvenWhenTheNewOneFails)
{
    env.LinkDevice("COM3", env.Root() / "missing");
    EXPECT_EQ(IsPortAvailable(0), 0) << "held by this object";
    EXPECT_EQ(OpenPComm(port, 2), 0) << "COM3 does not exist";
    EXPECT_EQ(IsPortAvailable(0), 1) << "COM1 was let go";
    std::uint8_t reply[SP_MAX_FRAMED_REPLY];
    std::uint16_t count = 2;
    // The failed open has left the object closed but usable: the write reports SP_WRITE_FAILED
    // without SP_WRITTEN, and the handle can be opened again below.
    EXPECT_EQ(ReadWritePComm(port, kPoll.data(), reply, &count), 0);
    EXPECT_EQ(GetPCommStatus(port), SP_WRITE_FAILED) << "a closed port writes nothing";
    count = sizeof reply;
    EXPECT_EQ(ReadPComm(port, reply, &count), 0);

    testsupport::PtyPair pty2;
    env.LinkDevice("COM2", pty2.SlavePath());
    ASSERT_EQ(OpenPComm(port, 0), 1);
    // Opening index 1 while COM1 is held needs no close in between; the availability checks that
    // follow prove the move.
    ASSERT_EQ(OpenPComm(port, 1), 1) << "moves to COM2";
    EXPECT_EQ(IsPortAvailable(0), 1);
    EXPECT_EQ(IsPortAvailable(1), 0);
    EXPECT_EQ(ClosePComm(port), 1);
    EXPECT_EQ(ClosePComm(port), 1);
    EXPECT_EQ(IsPortAvailable(1), 1);
}

TEST(PeloxCommHandles, NullHandleGivesZeroEverywhere)
{
    std::uint8_t buf[8] = {};
    // A nonzero start value makes a stray store of 0 through the count pointer visible at the end.
    std::uint16_t count = 2;
    EXPECT_EQ(DeletePPort(nullptr), 0);
    EXPECT_EQ(ReadWritePComm(nullptr, buf, buf, &count), 0);
    EXPECT_EQ(OpenPComm(nullptr, 0), 0);
    EXPECT_EQ(ClosePComm(nullptr), 0);
    EXPECT_EQ(GetPCommStatus(nullptr), 0u);
    EXPECT_EQ(ConfigPComm(nullptr, 9600), 0);
    EXPECT_EQ(SetCommType(nullptr, SP_TYPE_RAW), 0);
    EXPECT_EQ(ConfigPCommParity(nullptr, 9600, 1), 0);
    EXPECT_EQ(ReadPComm(nullptr, buf, &count), 0);
    EXPECT_EQ(count, 2) << "untouched";
}

TEST(PeloxCommHandles, ANeverOpenedPortClosesAndHandsOverNothing)
{
    testsupport::TestEnv env;
    env.LinkDevice("COM1", env.Root() / "missing");
    PeloxPort* port = CreatePPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(ClosePComm(port), 1);
    EXPECT_EQ(ClosePComm(port), 1);
    // Settings are accepted without an open device, also with parity 3, which asks to keep what is
    // set.
    EXPECT_EQ(ConfigPCommParity(port, 9600, 3), 1);
    std::uint8_t buf[8];
    std::uint16_t count = sizeof buf;
    EXPECT_EQ(ReadPComm(port, buf, &count), 0);
    // Unlike the null handle, a valid but closed port does write the count: it goes from 8 to 0.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(IsPortAvailable(-1), 0);
    EXPECT_EQ(IsPortAvailable(0), 0) << "COM1 names a missing device";
    EXPECT_EQ(DeletePPort(port), 1);
}

} // namespace
