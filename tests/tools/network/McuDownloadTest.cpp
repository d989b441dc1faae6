// The 318 program downloads: the file, the block planner over its payload, and the wire
// order of both program kinds with their failure rows.

#include "server/tools/network/CMCUNODE.h"

#include "tests/support/FakeClock.h"
#include "tests/support/RecordingDialogHost.h"
#include "tests/support/ScriptedLink.h"
#include "tests/support/TestEnv.h"
#include "tests/support/McuTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

using namespace mcunode;
using mcutest::Ack;
using mcutest::Byte;
using mcutest::Hex;
using mcutest::Reply;
using testsupport::ScriptedLink;

namespace {

std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& payload, std::size_t declared)
{
    std::vector<std::uint8_t> f(10, 0xEE);
    f.push_back(static_cast<std::uint8_t>(declared));
    f.push_back(static_cast<std::uint8_t>(declared >> 8));
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t from = 1)
{
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), from);
    for (auto& b : v)
        if (b == 0x81) b = 0x7F;
    return v;
}

TEST(McuProgramFile, BlocksSkipsAndSums)
{
    struct Case {
        std::vector<std::uint8_t> payload;
        std::vector<McuProgramBlock> blocks;
        int range;
    };
    std::vector<std::uint8_t> skipped = {0x81, 0x81};
    const auto hundred = Counting(100);
    skipped.insert(skipped.end(), hundred.begin(), hundred.end());
    auto last81 = Counting(81);
    last81[80] = 0x81;
    auto inner81 = Counting(90);
    inner81[40] = 0x81;   // inside a block: sent with it
    const Case cases[] = {
        {Counting(200), {{0, 80}, {80, 80}, {160, 40}}, 3},
        {skipped, {{2, 80}, {82, 20}}, 2},
        {last81, {{0, 80}}, 2},
        {{}, {}, 1},
        {inner81, {{0, 80}, {80, 10}}, 2},
    };
    for (const Case& c : cases) {
        McuProgramFile p{c.payload};
        EXPECT_EQ(p.Blocks(), c.blocks);
        EXPECT_EQ(p.BarRange(), c.range);
    }
    McuProgramFile p{skipped};
    unsigned sent = 0;
    for (std::size_t i = 2; i < skipped.size(); ++i) sent += skipped[i];
    EXPECT_EQ(p.Sum(), sent + 2 * 0x81);
    EXPECT_EQ(McuProgramFile{std::vector<std::uint8_t>(10340, 0xFF)}.Sum(), (10340u * 0xFF) & 0xFFFF);
}

TEST(McuProgramFile, RefusesFilesThatDoNotHoldTheirPayload)
{
    EXPECT_FALSE(McuProgramFile::Parse(std::vector<std::uint8_t>(11)));
    EXPECT_FALSE(McuProgramFile::Parse(FileOf(Counting(10), 11)));
    EXPECT_FALSE(McuProgramFile::Parse(FileOf(std::vector<std::uint8_t>(10341), 10341)));
    const auto ok = McuProgramFile::Parse(FileOf(Counting(12), 10));   // bytes past n not read
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->payload, Counting(10));
    const auto largest = McuProgramFile::Parse(FileOf(std::vector<std::uint8_t>(10340, 1), 10340));
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->payload.size(), 10340u);
}

struct DownloadFixture : ::testing::Test {
    testsupport::TestEnv env;
    ScriptedLink link;
    RecordingDialogHost host;
    platform::FakeClock clock;
    mcutest::RecordingSleeper sleeper;
    CMCUNODE dlg{link, host, {9, 1, 100}, clock, sleeper};
    std::vector<std::pair<int, int>> bar;

    void SetUp() override
    {
        link.Expect("02 09 26").Expect("02 09 24");
        dlg.OnInitDialog();
        dlg.Progress().sink = [this](int v, int m) { bar.emplace_back(v, m); };
    }
    std::string File(const std::vector<std::uint8_t>& bytes)
    {
        std::filesystem::create_directories(env.DataDir());
        const auto path = env.DataDir() / "prog.drv";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        host.nextFileNames.push_back(path.string());
        return path.string();
    }
    // Block write and confirm of `cmd` at `offset` with `bytes`.
    static std::string Block(std::uint8_t cmd, unsigned offset, const std::vector<std::uint8_t>& bytes)
    {
        return Byte(static_cast<unsigned>(bytes.size() + 5)) + " 09 " + Byte(cmd) + " " + Byte(offset >> 8) + " " +
               Byte(offset) + " " + Byte(static_cast<unsigned>(bytes.size())) + " " + Hex(bytes);
    }
};

TEST_F(DownloadFixture, ScanProgramOf200BytesInThreeBlocks)
{
    const auto payload = Counting(200);
    const std::string path = File(FileOf(payload, 200));
    auto part = [&](std::size_t at, std::size_t n) {
        return std::vector<std::uint8_t>(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + n));
    };
    unsigned sum = 0;
    for (auto b : payload) sum += b;
    link.Expect("02 09 32").Expect("02 09 3A", Ack(9)).Expect("02 09 4E", Ack(9));
    for (auto [at, n] : {std::pair{0u, 80u}, {80u, 80u}, {160u, 40u}})
        link.Expect(Block(0x3B, at, part(at, n)), Ack(9)).Expect(Block(0x4C, at, part(at, n)), Ack(9));
    link.Expect("06 09 39 00 C8 " + Byte(sum >> 8) + " " + Byte(sum), Ack(9));
    dlg.OnDownloadScanProgram();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(dlg.ProgramPath(), path);
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_MCU_POWER_CYCLE});
    EXPECT_EQ(bar, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {3, 3}}));
    EXPECT_EQ(sleeper.waits, std::vector<int>{200});
}

TEST_F(DownloadFixture, SequenceProgramReadyAtTheThirdQueryAndSkippedBytesSummed)
{
    std::vector<std::uint8_t> payload = {0x81, 0x81};
    const auto rest = Counting(100);
    payload.insert(payload.end(), rest.begin(), rest.end());
    File(FileOf(payload, 102));
    unsigned sum = 0;
    for (auto b : payload) sum += b;
    link.Expect("02 09 2C", Ack(9))
        .Expect("02 09 4F", Reply(9, 0x02))
        .Expect("02 09 4F")
        .Expect("02 09 4F", Ack(9));
    auto part = [&](std::size_t at, std::size_t n) {
        return std::vector<std::uint8_t>(payload.begin() + static_cast<long>(at), payload.begin() + static_cast<long>(at + n));
    };
    link.Expect(Block(0x45, 2, part(2, 80)), Ack(9)).Expect(Block(0x49, 2, part(2, 80)), Ack(9));
    link.Expect(Block(0x45, 82, part(82, 20)), Ack(9)).Expect(Block(0x49, 82, part(82, 20)), Ack(9));
    link.Expect("06 09 2B 00 66 " + Byte(sum >> 8) + " " + Byte(sum), Ack(9));
    dlg.OnDownloadSequenceProgram();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(sleeper.waits, (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_MCU_POWER_CYCLE});
}

TEST_F(DownloadFixture, AnAckWithDataIsAFailedAttemptAndFiveEndTheDownload)
{
    const auto payload = Counting(10);
    File(FileOf(payload, 10));
    link.Expect("02 09 32").Expect("02 09 3A", Ack(9)).Expect("02 09 4E", Ack(9));
    link.Expect(Block(0x3B, 0, payload), Reply(9, 0x01, "00")).Expect(Block(0x3B, 0, payload), Ack(9));
    for (int i = 0; i < 5; ++i) link.Expect(Block(0x4C, 0, payload), i == 4 ? std::string{} : Reply(9, 0x02));
    dlg.OnDownloadScanProgram();
    EXPECT_TRUE(link.Done());   // no closing command
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
    EXPECT_EQ(sleeper.waits, (std::vector<int>{200, 50, 50, 50, 50, 50, 50}));
    EXPECT_EQ(bar.back(), (std::pair{1, 1}));   // the bar stays where it stopped
}

TEST_F(DownloadFixture, AnEmptyPayloadClosesWithLengthAndSumZero)
{
    File(FileOf({}, 0));
    link.Expect("02 09 2C", Ack(9)).Expect("02 09 4F", Ack(9)).Expect("06 09 2B 00 00 00 00", Reply(9, 0x02));
    dlg.OnDownloadSequenceProgram();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(bar, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(host.MessageIds(), std::vector<int>{IDS_COMM_ERROR});
}

TEST_F(DownloadFixture, NotReadyEndsWith10007)
{
    File(FileOf(Counting(5), 5));
    link.Expect("02 09 32").Expect("02 09 3A");   // prepare unanswered
    dlg.OnDownloadScanProgram();
    File(FileOf(Counting(5), 5));
    link.Expect("02 09 2C", Ack(9));
    for (int i = 0; i < 5; ++i) link.Expect("02 09 4F", Reply(9, 0x02));
    dlg.OnDownloadSequenceProgram();
    EXPECT_TRUE(link.Done());
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_COMM_ERROR, IDS_COMM_ERROR}));
}

// A file that cannot be had, or does not hold what it declares, sends nothing at all.
TEST_F(DownloadFixture, ABadFileSendsNothing)
{
    File(std::vector<std::uint8_t>(11));
    dlg.OnDownloadScanProgram();
    File(FileOf(Counting(10), 20));
    dlg.OnDownloadSequenceProgram();
    host.nextFileNames.push_back((env.DataDir() / "gone.drv").string());
    dlg.OnDownloadScanProgram();
    dlg.OnDownloadScanProgram();   // cancelled: nothing, no message
    EXPECT_EQ(host.MessageIds(), (std::vector<int>{IDS_CANNOT_OPEN_FILE, IDS_CANNOT_OPEN_FILE, IDS_CANNOT_OPEN_FILE}));
    EXPECT_EQ(link.log.size(), 2u);   // the opening's two reads only
}

} // namespace
