/*
 * Runs attendance files through opening, preparing, converting, reading and writing, on real files
 * in the data folder of a test environment. The fixture makes the folder and fixes one file name;
 * most tests put known bytes under it, call Prepare or Convert, and compare the whole file
 * afterwards. The DutyFile usually sits in an inner block, so it is gone before the bytes are read
 * back by path.
 */
#include "records/DutyFile.h"

#include "RecordsFixture.h"
#include "tests/records/SyncedPaths.h"
#include "tests/support/TestEnv.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;
using recordstest::CountingSleep;
using recordstest::DataFile;
using recordstest::ReadBytes;
using recordstest::WriteBytes;

namespace {

std::vector<std::uint8_t> NewRecords(int n)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n) * DUTY_RECORD_SIZE);
    // Records lie back to back, so record i starts at i x 48 bytes: the third of three fills bytes
    // 96 to 143.
    for (int i = 0; i < n; ++i) DutyRecord::New().Encode(out.data() + i * DUTY_RECORD_SIZE);
    return out;
}

class DutyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(env.DataDir());
        path = DutyFile::PathFor(env.DataDir().string(), 2008, 2, 29);
    }
    DutyFile OpenIt()
    {
        // One attempt and no pause: nobody else holds the file in these tests. EXPECT is used
        // because the ASSERT macros return nothing and so cannot stand in a function that returns
        // a value.
        auto f = DutyFile::Open(path, {1, 0ms});
        EXPECT_TRUE(f.has_value());
        return std::move(*f);
    }
    // Only the attendance file itself is left in the folder: no temporary files.
    void ExpectOnlyTheFile()
    {
        int entries = 0;
        for (const auto& e : std::filesystem::directory_iterator(env.DataDir())) {
            ++entries;
            EXPECT_EQ(e.path(), path);
        }
        EXPECT_EQ(entries, 1);
    }
    testsupport::TestEnv env;
    std::filesystem::path path;
};

} // namespace

TEST(DutyFileName, DailyNames)
{
    EXPECT_EQ(DutyFile::PathFor("/d/", 2008, 2, 29), std::filesystem::path("/d/20080229.dut"));
    EXPECT_EQ(DutyFile::PathFor("/d", 2007, 12, 31), std::filesystem::path("/d/20071231.dut"));
}

TEST_F(DutyFileTest, OldFileIsConvertedByteForByte)
{
    const auto old = ReadBytes(DataFile("old-28-3users.dut"));
    // 3 x 28 = 84 bytes. This ties the data file to the user count given to Convert below.
    ASSERT_EQ(old.size(), 3 * DUTY_OLD_RECORD_SIZE);
    WriteBytes(path, old);
    {
        DutyFile f = OpenIt();
        ASSERT_TRUE(f.Convert(3));
    }
    EXPECT_EQ(ReadBytes(path), ReadBytes(DataFile("converted-48-3users.dut")));
    ExpectOnlyTheFile();

    // Prepare takes the same road for a file of exactly users x 28 bytes.
    WriteBytes(path, old);
    {
        DutyFile f = OpenIt();
        ASSERT_TRUE(f.Prepare(3));
        DutyRecord r;
        ASSERT_TRUE(f.Read(1, r));
        // Indexes start at 0, so this is the second user; 480 minutes is 08:00.
        EXPECT_EQ(r.slots[0], 480);
    }
    EXPECT_EQ(ReadBytes(path), ReadBytes(DataFile("converted-48-3users.dut")));
}

TEST_F(DutyFileTest, EmptyFileGetsNewRecords)
{
    {
        DutyFile f = OpenIt();
        ASSERT_TRUE(f.Prepare(3));
    }
    EXPECT_EQ(ReadBytes(path), NewRecords(3));
    ExpectOnlyTheFile();
}

// A rewritten file is synced and so is its folder after the rename, so that a crash keeps
// either the old file or the whole new one under the name.
TEST_F(DutyFileTest, RewriteSyncsTheFileAndItsFolder)
{
    DutyFile f = OpenIt();
    // Cleared after the open, so that what is noted below comes from Prepare alone.
    recordstest::ClearSyncedPaths();
    ASSERT_TRUE(f.Prepare(3));
    const auto synced = recordstest::SyncedPaths();
    ASSERT_FALSE(synced.empty());
    // The noted paths are read from /proc/self/fd, where links are already resolved, so the folder
    // must be made canonical before the two can be equal.
    EXPECT_EQ(synced.back(), std::filesystem::canonical(env.DataDir())) << "the folder, after the rename";
    EXPECT_EQ(f.Length(), 3 * static_cast<long long>(DUTY_RECORD_SIZE)) << "the object holds the new file";
}

TEST_F(DutyFileTest, FewerUsersOfTheNewFormAreExtended)
{
    std::vector<std::uint8_t> two(2 * DUTY_RECORD_SIZE);
    // The 96 bytes hold 0 to 95, each value once, so a byte that was moved or rewritten while
    // extending shows up.
    for (std::size_t i = 0; i < two.size(); ++i) two[i] = static_cast<std::uint8_t>(i);
    WriteBytes(path, two);
    {
        DutyFile f = OpenIt();
        ASSERT_TRUE(f.Prepare(3));
    }
    auto want = two;
    const auto fresh = NewRecords(1);
    want.insert(want.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(ReadBytes(path), want);
}

TEST_F(DutyFileTest, LengthsOfNoKnownFormAreLeftAlone)
{
    struct Case {
        const char* name;
        std::size_t length;
        int users;
    };
    // 100 is a multiple of neither 28 nor 48. 5000 x 28 = 140000 is no multiple of 48 and is not
    // 10000 x 28 either. 15000 x 28 = 420000 is also 8750 x 48, so extending it as new records
    // would turn old data into nonsense; Prepare has to refuse it.
    const Case cases[] = {
        {"a length that is no number of records", 100, 3},
        {"an old file of 5000 users while the setting says 10000", 5000 * DUTY_OLD_RECORD_SIZE, 10000},
        {"an old file of 15000 users (also 8750 new records) while the setting says 20000",
         15000 * DUTY_OLD_RECORD_SIZE, 20000},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> content(c.length);
        for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
        WriteBytes(path, content);
        {
            DutyFile f = OpenIt();
            EXPECT_FALSE(f.Prepare(c.users)) << c.name;
        }
        EXPECT_EQ(ReadBytes(path), content) << c.name;
    }
}

TEST_F(DutyFileTest, LongerFileIsNotShrunk)
{
    const auto five = NewRecords(5);
    WriteBytes(path, five);
    DutyFile f = OpenIt();
    ASSERT_TRUE(f.Prepare(3));
    // 5 x 48 = 240 bytes stay although the setting asks for only 3 users, so the records of the
    // last two are not lost.
    EXPECT_EQ(f.Length(), static_cast<long long>(five.size()));
}

TEST_F(DutyFileTest, ReadAndWriteOneRecord)
{
    DutyFile f = OpenIt();
    ASSERT_TRUE(f.Prepare(4));
    DutyRecord r = DutyRecord::New();
    r.slots[7] = 1020;
    ASSERT_TRUE(f.Write(2, r));
    DutyRecord back;
    ASSERT_TRUE(f.Read(2, back));
    EXPECT_EQ(back, r);
    // The neighbour of the written record must still be new, which shows that the write stayed
    // within its own 48 bytes.
    ASSERT_TRUE(f.Read(3, back));
    EXPECT_EQ(back, DutyRecord::New());
    EXPECT_FALSE(f.Read(4, back)) << "past the end";
}

TEST_F(DutyFileTest, HeldFileFailsAfterItsAttempts)
{
    const int other = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    // A flock lock belongs to the open file description, so this second open blocks DutyFile even
    // within the same process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    CountingSleep sleep;
    EXPECT_FALSE(DutyFile::Open(path, {100, 2ms}, sleep).has_value());
    // A hundred attempts have 99 pauses between them; there is none after the last.
    EXPECT_EQ(sleep.pauses->size(), 99u);
    ::close(other);
    EXPECT_TRUE(DutyFile::Open(path, {100, 2ms}, sleep).has_value());
}
