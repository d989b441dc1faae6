// Writers killed with SIGKILL at random moments leave message files of whole records that
// all parse, and an attendance file of its full length.

#include "server/engine/EventStore.h"

#include "tests/engine/EventStoreFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestEnv.h"
#include "tests/support/WaitFor.h"

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kUsers = 5000;
constexpr std::uint8_t kClock[7] = {0x1E, 0x0F, 0x08, 0x07, 0x01, 0x03, 0x08};

// A form 1 event carrying sequence number `seq` at record positions 16..19 and a check byte at 20.
std::vector<std::uint8_t> EventReplyFor(std::uint32_t seq)
{
    std::vector<std::uint8_t> r = {0x20, 0x05, 0x09, 0x01};
    r.insert(r.end(), std::begin(kClock), std::end(kClock));
    const int user = static_cast<int>(seq % kUsers);
    r.insert(r.end(), {0x00, static_cast<std::uint8_t>(user >> 8), static_cast<std::uint8_t>(user), 0x20, 0x00, 0x00});
    const std::uint8_t s[4] = {static_cast<std::uint8_t>(seq >> 24), static_cast<std::uint8_t>(seq >> 16),
                               static_cast<std::uint8_t>(seq >> 8), static_cast<std::uint8_t>(seq)};
    r.insert(r.end(), std::begin(s), std::end(s));
    r.push_back(static_cast<std::uint8_t>(s[0] ^ s[1] ^ s[2] ^ s[3] ^ 0x5A));
    while (r.size() < 33) r.push_back(0x00);
    return r;
}

// The sequence number of a record as the writer stored it; -1 when the record does not parse.
long long Parse(const std::uint8_t* r)
{
    if (r[0] != 0x20 || r[1] != 0x09 || r[2] != 0x01) return -1;
    if (!std::equal(std::begin(kClock), std::end(kClock), r + 3)) return -1;
    if (r[79] != 40 || r[80] != 15 || r[81] != 8 || r[96] != 0x01 || r[97] != 100 || r[98] != 1) return -1;
    if ((r[16] ^ r[17] ^ r[18] ^ r[19] ^ 0x5A) != r[20]) return -1;
    const std::uint32_t seq = std::uint32_t{r[16]} << 24 | std::uint32_t{r[17]} << 16 | std::uint32_t{r[18]} << 8 | r[19];
    if (r[11] != ((seq % kUsers) >> 8) || r[12] != (seq % kUsers & 0xFF)) return -1;
    return seq;
}

// The child: stores events from `first` on, `count` of them (0: until it is killed).
[[noreturn]] void RunWriter(const std::filesystem::path& data, std::uint32_t first, std::uint32_t count)
{
    auto sem = platform::NamedSemaphore::Create("McuMsgServer");
    if (!sem) ::_exit(2);
    auto share = recordstest::DefaultShare();
    platform::FakeClock clock(recordstest::Pc());
    EventStoreSettings settings;
    settings.dataFolder = data.string();
    EventStore store(settings, clock, *sem, *share);
    for (std::uint32_t i = 0; count == 0 || i < count; ++i) {
        const auto reply = EventReplyFor(first + i);
        if (store.StoreEvent(5, reply, 0) != EventOutcome::Stored) ::_exit(3);
    }
    ::_exit(0);
}

std::uintmax_t SizeOf(const std::filesystem::path& p)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? 0 : n;
}

} // namespace

TEST(CrashSafety, KilledWritersLeaveWholeRecords)
{
    testsupport::TestEnv env;
    std::filesystem::create_directories(env.DataDir());
    const auto msg = env.DataDir() / "20080301.msg";
    const auto dut = env.DataDir() / "20080301.dut";

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    constexpr int kRounds = 30;
    for (int round = 0; round < kRounds; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) RunWriter(env.DataDir(), static_cast<std::uint32_t>(round) * 1000000u, 0);

        // Kill it when the file has grown past a random byte count: the poll sees the growth
        // up to a millisecond late, so the kill lands at any step of the writer's work.
        const std::uintmax_t target = SizeOf(msg) + 1 + rng() % (40 * MESSAGE_RECORD_SIZE);
        const bool grew = testsupport::WaitFor([&] { return SizeOf(msg) >= target; }, 30s);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(grew) << "round " << round << ": the writer stopped storing";
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer ended by itself, status " << status;
    }

    // A last writer that ends by itself: it finds the files as the killed ones left them.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) RunWriter(env.DataDir(), kRounds * 1000000u, 5);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const auto bytes = recordstest::ReadBytes(msg);
    ASSERT_EQ(bytes.size() % MESSAGE_RECORD_SIZE, 0u);
    long long last = -1;
    for (std::size_t at = 0; at < bytes.size(); at += MESSAGE_RECORD_SIZE) {
        const long long seq = Parse(bytes.data() + at);
        ASSERT_GE(seq, 0) << "record " << at / MESSAGE_RECORD_SIZE << " does not parse";
        EXPECT_GT(seq, last) << "record " << at / MESSAGE_RECORD_SIZE;
        last = seq;
    }
    EXPECT_EQ(last, kRounds * 1000000LL + 4);
    EXPECT_EQ(SizeOf(dut), static_cast<std::uintmax_t>(kUsers) * DUTY_RECORD_SIZE);
}
