/*
 * Checks the serial port class against a pseudo terminal: the fixture links COM3 to the slave
 * side, SerialDevice opens it by that name, and the test plays the remote end on the master side.
 * MasterWrite and MasterRead move bytes there, while ReadFrom runs one device read and keeps its
 * status with its bytes. Tests of blocked reads start a second thread and wake it through Purge,
 * Interrupt or Close. Time limits are wide above and tight below, so that a slow machine passes
 * but a read or write that ends too early does not.
 */
#include "platform/SerialDevice.h"

#include "tests/platform/ForkedChild.h"
#include "tests/support/Hex.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using platform::ReadResult;
using platform::ReadStatus;
using platform::ReadTimeouts;
using platform::SerialDevice;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

using Clock = std::chrono::steady_clock;

// Bounds for "promptly" and "within its time-out" that a slow shared machine still meets.
constexpr auto kPrompt = 2000ms;
constexpr auto kLong = 10000ms;

void MasterWrite(int fd, const std::vector<std::uint8_t>& bytes)
{
    // A failed ASSERT leaves only this helper; the calling test goes on and fails later for lack
    // of data.
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Collects up to n bytes and returns fewer if the limit passes first, so the caller has to compare
// the length or content.
std::vector<std::uint8_t> MasterRead(int fd, std::size_t n, std::chrono::milliseconds limit = kPrompt)
{
    std::vector<std::uint8_t> got;
    const auto end = Clock::now() + limit;
    while (got.size() < n && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        // Polling in slices of 10 ms brings the loop back to its deadline even when nothing
        // arrives.
        if (::poll(&p, 1, 10) <= 0) continue;
        std::uint8_t b[256];
        // Never asks for more than is still missing, so bytes beyond n stay queued for a later
        // call.
        ssize_t r = ::read(fd, b, std::min(sizeof b, n - got.size()));
        if (r > 0) got.insert(got.end(), b, b + r);
    }
    return got;
}

struct Reading {
    ReadResult result;
    std::vector<std::uint8_t> bytes;
};

Reading ReadFrom(SerialDevice& dev, std::size_t max, const ReadTimeouts& t)
{
    std::vector<std::uint8_t> buf(max);
    Reading r;
    r.result = dev.Read(buf.data(), max, t);
    // Cuts the buffer to the count reported, so unused zero bytes do not pass as data.
    r.bytes.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(r.result.count));
    return r;
}

class SerialDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { env.LinkDevice("COM3", pty.SlavePath()); }

    // Bytes waiting in the slave's input queue (the queue is the tty's, whoever opened it).
    int QueuedForSlave()
    {
        int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Stays -1 if the open fails, which matches none of the expected counts.
        int n = -1;
        if (fd >= 0) ::ioctl(fd, TIOCINQ, &n), ::close(fd);
        return n;
    }

    testsupport::TestEnv env;
    testsupport::PtyPair pty;
};

TEST(SerialDeviceResolveTest, ComNamesMapToDevices)
{
    testsupport::TestEnv env;
    testsupport::PtyPair pty;
    env.LinkDevice("COM2", pty.SlavePath());
    const auto devices = env.ConfigHome() / "PELOX" / "devices";
    struct Case {
        const char* name;
        std::filesystem::path expected;
    };
    // A link in the devices folder wins, as for COM2; otherwise COMn becomes ttyS(n-1), so COM10
    // gives ttyS9. Numbers run from 1 to 255 in upper case, without sign, leading zero or blanks;
    // other names give an empty path.
    const Case cases[] = {
        {"COM2", devices / "COM2"}, {"COM1", "/dev/ttyS0"}, {"COM10", "/dev/ttyS9"}, {"COM255", "/dev/ttyS254"},
        {"COM0", ""},               {"COM256", ""},         {"COM01", ""},           {"com1", ""},
        {"Com1", ""},               {"COM", ""},            {"COM1a", ""},           {"COM-1", ""},
        {" COM1", ""},              {"COM+1", ""},          {"", ""},                {"COM1000", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialDevice::ResolvePath(c.name), c.expected) << c.name;
}

TEST_F(SerialDeviceTest, OpenIsExclusiveWithinAndAcrossProcesses)
{
    SerialDevice a;
    ASSERT_TRUE(a.Open("COM3"));
    EXPECT_TRUE(a.IsOpen());

    SerialDevice b;
    EXPECT_FALSE(b.Open("COM3"));
    EXPECT_FALSE(b.IsOpen());
    EXPECT_FALSE(SerialDevice::IsAvailable("COM3"));

    // The lock must hold against another process too. The child returns 1 if it got the port, and
    // Join hands that value back.
    platformtest::ForkedChild child([](platformtest::ChildSide&) {
        SerialDevice c;
        return c.Open("COM3") ? 1 : 0;
    });
    EXPECT_EQ(child.Join(), 0) << "a child process opened a port held by its parent";

    a.Close();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(SerialDevice::IsAvailable("COM3"));
    // An object whose Open failed earlier must still be usable once the port is free.
    EXPECT_TRUE(b.Open("COM3"));
}

TEST_F(SerialDeviceTest, OpenFailsForMissingDevicesAndNonTtys)
{
    SerialDevice d;
    env.LinkDevice("COM4", env.Root() / "no-such-device");
    EXPECT_FALSE(d.Open("COM4"));
    // Can be opened, but is not a terminal, so Open must look beyond the success of the open call.
    env.LinkDevice("COM5", "/dev/null");
    EXPECT_FALSE(d.Open("COM5"));
    EXPECT_FALSE(d.Open("COM0"));
    EXPECT_FALSE(d.IsOpen());
    EXPECT_FALSE(SerialDevice::IsAvailable("COM4"));
}

TEST_F(SerialDeviceTest, WriteAndReadRoundTripThroughTheMaster)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    d.SetDtr(true);   // ptys have no modem lines; must not matter
    d.SetRts(true);
    // A tty in line mode would take 04 as end of input and hold the rest back until a line end, so
    // the round trip also shows that the port is raw.
    const auto frame = FromHex("7E 04 01 25 DB 01 FF 00");
    EXPECT_EQ(d.Write(frame.data(), frame.size(), 1000ms), static_cast<long>(frame.size()));
    EXPECT_EQ(ToHex(MasterRead(pty.MasterFd(), frame.size())), ToHex(frame));

    MasterWrite(pty.MasterFd(), frame);
    // The three time-outs are the quiet interval, the time per byte and the constant part of the
    // total. An interval of 0 switches that check off, so the read waits for the full count.
    auto r = ReadFrom(d, frame.size(), {0ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), ToHex(frame));
}

TEST_F(SerialDeviceTest, ReadEndsOnCountIntervalOrTotal)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));

    // Count: the read ends with max bytes; the rest stays queued for the next read.
    MasterWrite(pty.MasterFd(), FromHex("01 02 03 04 05 06"));
    auto r = ReadFrom(d, 4, {0ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), "01 02 03 04");

    // Interval: after the first bytes the read ends once the line is quiet for 50 ms,
    // long before its total time-out.
    auto t0 = Clock::now();
    r = ReadFrom(d, 100, {50ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), "05 06");
    EXPECT_LT(Clock::now() - t0, kLong / 2);

    // Total: nothing comes; the read ends after 5 ms per byte + 100 ms, not before.
    t0 = Clock::now();
    r = ReadFrom(d, 20, {50ms, 5ms, 100ms});
    auto elapsed = Clock::now() - t0;
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(r.result.count, 0u);
    // 20 bytes at 5 ms plus 100 ms make 200 ms; the 5 ms less allow for clock rounding. The
    // interval of 50 ms must not end the read, since it counts only from the first byte.
    EXPECT_GE(elapsed, 195ms);
    EXPECT_LT(elapsed, 195ms + kPrompt);

    // No total time-out: only what is queued now.
    MasterWrite(pty.MasterFd(), FromHex("AA"));
    // The next read does not wait, so the byte must have reached the slave's queue before it
    // starts.
    ASSERT_TRUE(testsupport::WaitFor([&] { return QueuedForSlave() == 1; }, kPrompt));
    r = ReadFrom(d, 10, {});
    EXPECT_EQ(ToHex(r.bytes), "AA");
    t0 = Clock::now();
    r = ReadFrom(d, 10, {});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(r.result.count, 0u);
    EXPECT_LT(Clock::now() - t0, kPrompt);
}

// Purge from another thread ends a blocked read at once; its bytes are discarded.
TEST_F(SerialDeviceTest, PurgeAbortsABlockedRead)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    MasterWrite(pty.MasterFd(), FromHex("11 22"));
    std::atomic<bool> done{false};
    Reading r;
    // The reader writes r and then sets done; the test looks at r only after join, so the two
    // threads do not touch it at once.
    std::thread reader([&] {
        r = ReadFrom(d, 10, {0ms, 0ms, 20000ms});
        done = true;
    });
    // A purge reaches only a read in progress, so purge until the read has ended.
    const auto t0 = Clock::now();
    EXPECT_TRUE(testsupport::WaitFor([&] { d.Purge(); return done.load(); }, kLong));
    reader.join();
    EXPECT_LT(Clock::now() - t0, kLong);
    EXPECT_EQ(r.result.status, ReadStatus::Aborted);
    // The bytes 11 22 were there, yet a purged read reports none of them.
    EXPECT_EQ(r.result.count, 0u);
}

// A purge or interrupt made while no read is pending must not end the next read.
TEST_F(SerialDeviceTest, WakeWithNoReadPendingDoesNotAbortTheNextRead)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    d.Purge();
    d.Interrupt();
    d.Purge();
    MasterWrite(pty.MasterFd(), FromHex("51 52 53"));
    // Room for more, so the read waits out its interval: a stale wake-up would end it.
    auto r = ReadFrom(d, 10, {50ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), "51 52 53");
}

TEST_F(SerialDeviceTest, PurgeDiscardsQueuedInputAndInterruptKeepsIt)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    MasterWrite(pty.MasterFd(), FromHex("0A 0B 0C"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return QueuedForSlave() == 3; }, kPrompt));
    d.Interrupt();
    // Interrupt only wakes a reader; the three queued bytes have to remain.
    EXPECT_EQ(QueuedForSlave(), 3);
    d.Purge();
    EXPECT_EQ(QueuedForSlave(), 0);
    // Input that arrives after the purge must come through, without any of the old bytes before
    // it.
    MasterWrite(pty.MasterFd(), FromHex("0D"));
    auto r = ReadFrom(d, 10, {20ms, 0ms, kLong});
    EXPECT_EQ(ToHex(r.bytes), "0D");
}

TEST_F(SerialDeviceTest, InterruptWakesABlockedReadAndTheNextReadGetsTheData)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    std::atomic<bool> done{false};
    Reading r;
    std::thread reader([&] {
        r = ReadFrom(d, 10, {0ms, 0ms, 20000ms});
        done = true;
    });
    EXPECT_TRUE(testsupport::WaitFor([&] { d.Interrupt(); return done.load(); }, kLong));
    reader.join();
    EXPECT_EQ(r.result.status, ReadStatus::Aborted);

    // Interrupt was called repeatedly, perhaps once more after the read had ended. None of those
    // calls may carry over into this read.
    MasterWrite(pty.MasterFd(), FromHex("71"));
    r = ReadFrom(d, 1, {0ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), "71");
}

TEST_F(SerialDeviceTest, CloseWakesAReadOnAnotherThread)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    std::atomic<bool> done{false};
    ReadResult r;
    std::thread reader([&] {
        std::uint8_t buf[8];
        r = d.Read(buf, sizeof buf, {0ms, 0ms, 20000ms});
        done = true;
    });
    const auto t0 = Clock::now();
    d.Close();   // whether the read had begun or not, it must end at once
    EXPECT_TRUE(testsupport::WaitFor([&] { return done.load(); }, kLong));
    reader.join();
    EXPECT_LT(Clock::now() - t0, kLong);
    // Aborted if the read was already waiting, Failed if the port was closed before it began; both
    // are right here.
    EXPECT_NE(r.status, ReadStatus::Ok);
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(SerialDeviceTest, ClosedPortRefusesEverything)
{
    SerialDevice d;
    std::uint8_t b[4] = {};
    EXPECT_EQ(d.Write(b, sizeof b, 100ms), -1);
    EXPECT_EQ(d.Read(b, sizeof b, {0ms, 0ms, 100ms}).status, ReadStatus::Failed);
    EXPECT_FALSE(d.Configure(9600, platform::Parity::None));
    // None of these has a port to work on, and the second Close finds nothing left to do. They
    // must simply return.
    d.Purge();
    d.Interrupt();
    d.Close();
    d.Close();
}

TEST_F(SerialDeviceTest, WriteStopsAtItsTimeOutWhenNobodyReads)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    // 4 MiB is far more than a terminal buffers, so with no reader on the master side the write
    // has to get stuck.
    std::vector<std::uint8_t> big(4 * 1024 * 1024, 0x55);
    const auto t0 = Clock::now();
    long n = d.Write(big.data(), big.size(), 200ms);
    const auto elapsed = Clock::now() - t0;
    // A time-out is not reported as -1: the caller learns how many bytes were taken before it.
    EXPECT_GT(n, 0);
    EXPECT_LT(n, static_cast<long>(big.size()));
    EXPECT_GE(elapsed, 190ms);
    EXPECT_LT(elapsed, 200ms + kPrompt);
}

TEST_F(SerialDeviceTest, ConfigureSetsSpeedAndParityChecking)
{
    SerialDevice d;
    ASSERT_TRUE(d.Open("COM3"));
    // Terminal settings belong to the tty and not to a descriptor, so a second open of the slave
    // shows what the device has set.
    auto settings = [&] {
        termios t{};
        int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ::tcgetattr(fd, &t);
        ::close(fd);
        return t;
    };
    auto t = settings();
    EXPECT_EQ(::cfgetospeed(&t), B9600);
    // With IXON or IXOFF on, the bytes 11 and 13 would act as flow control and vanish from binary
    // data.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);

    EXPECT_TRUE(d.Configure(19200, platform::Parity::Even));
    t = settings();
    EXPECT_EQ(::cfgetospeed(&t), B19200);
    // INPCK switches the check on and PARMRK has errors marked in the input, which is what the
    // read path then decodes.
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), static_cast<tcflag_t>(INPCK | PARMRK));

    // The call still succeeds and changes the speed; only the parity argument is ignored.
    EXPECT_TRUE(d.Configure(57600, 3));   // not a parity value: parity kept
    t = settings();
    EXPECT_EQ(::cfgetospeed(&t), B57600);
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), static_cast<tcflag_t>(INPCK | PARMRK));

    // With marks on, a literal 0xFF (doubled by the tty layer) still reads as one 0xFF.
    MasterWrite(pty.MasterFd(), FromHex("FF 41 FF"));
    // The tty hands over FF FF 41 FF FF, five bytes, but the limit of 3 counts decoded ones, so
    // one read returns them all.
    auto r = ReadFrom(d, 3, {0ms, 0ms, kLong});
    EXPECT_EQ(r.result.status, ReadStatus::Ok);
    EXPECT_EQ(ToHex(r.bytes), "FF 41 FF");

    EXPECT_TRUE(d.Configure(2400, 0));
    t = settings();
    EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), 0u);
    // Speeds outside the supported set are refused, even 1200, which termios itself knows.
    EXPECT_FALSE(d.Configure(1200, 0));
    EXPECT_FALSE(d.Configure(9601, platform::Parity::None));
}

} // namespace
