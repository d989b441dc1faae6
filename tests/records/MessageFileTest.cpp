/*
 * Appends 100-byte message records to real daily files and checks that a file never keeps part of
 * a record: not after a lock held elsewhere, a torn tail or a write that stops half way. Tests set
 * up the obstacle, check the result and the pauses between attempts, and where the obstacle can be
 * removed, append once more to show that the file is still usable.
 */
#include "records/MessageFile.h"

#include "RecordsFixture.h"
#include "tests/support/TestEnv.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace std::chrono_literals;
using recordstest::CountingSleep;
using recordstest::ReadBytes;
using recordstest::WriteBytes;

namespace {

MessageRecord Numbered(std::uint8_t n)
{
    MessageRecord r;
    r[0] = 0x20;
    r[1] = n;
    // The number stands near the start and in the very last byte, so a shifted or shortened record
    // differs from the expected one.
    r[99] = n;
    return r;
}

class MessageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(env.DataDir());
        file = MessageFile::PathFor(env.DataDir().string(), 2008, 3, 1);
    }
    testsupport::TestEnv env;
    std::filesystem::path file;
};

} // namespace

TEST(MessageFileName, DailyNames)
{
    EXPECT_EQ(MessageFile::PathFor("/d", 2008, 3, 1), std::filesystem::path("/d/20080301.msg"));
    EXPECT_EQ(MessageFile::PathFor("/d/", 1995, 12, 31), std::filesystem::path("/d/19951231.msg"));
    // On POSIX a backslash is an ordinary character of a name, so PathFor itself has to take it
    // off the end.
    EXPECT_EQ(MessageFile::PathFor("/d\\", 2095, 1, 9), std::filesystem::path("/d/20950109.msg"));
}

TEST_F(MessageFileTest, AppendsWholeRecordsAtTheEnd)
{
    ASSERT_TRUE(AppendMessageRecord(file, Numbered(1), {1, 0ms}, true));
    // The two calls differ in the last flag, which must not change the bytes that reach the file.
    ASSERT_TRUE(AppendMessageRecord(file, Numbered(2), {1, 0ms}, false));
    const auto bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 100, Numbered(1).bytes.begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), Numbered(2).bytes.begin()));
}

TEST_F(MessageFileTest, HeldFileFailsAfterItsAttempts)
{
    const int other = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    CountingSleep sleep;
    EXPECT_FALSE(AppendMessageRecord(file, Numbered(1), {10, 20ms}, false, sleep));
    EXPECT_EQ(*sleep.pauses, std::vector<std::chrono::milliseconds>(9, 20ms));
    // The file was created by the open above, so a size of 0 shows that nothing was written
    // without the lock.
    EXPECT_EQ(std::filesystem::file_size(file), 0u);

    ::close(other);
    EXPECT_TRUE(AppendMessageRecord(file, Numbered(1), {10, 20ms}, false, sleep));
    EXPECT_EQ(std::filesystem::file_size(file), 100u);
}

TEST_F(MessageFileTest, MissingFolderFailsAfterItsAttempts)
{
    CountingSleep sleep;
    // The folder is not created first. A failed open is retried like a held lock: 10 attempts, 9
    // pauses.
    EXPECT_FALSE(AppendMessageRecord(env.DataDir() / "gone" / "20080301.msg", Numbered(1), {10, 2ms}, false, sleep));
    EXPECT_EQ(sleep.pauses->size(), 9u);
}

TEST_F(MessageFileTest, TornTailIsCutBeforeTheAppend)
{
    const MessageRecord first = Numbered(1);
    std::vector<std::uint8_t> torn(first.bytes.begin(), first.bytes.end());
    torn.insert(torn.end(), 50, 0xEE); // half a record from a writer that died in its write
    WriteBytes(file, torn);
    // The 150 bytes are cut back to 100 and then grow to 200. Without the cut the new record would
    // start at 150, and it and its successors would be out of step with the 100-byte grid.
    ASSERT_TRUE(AppendMessageRecord(file, Numbered(2), {1, 0ms}, false));
    const auto bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.end(), Numbered(2).bytes.begin()));
}

TEST_F(MessageFileTest, ShortWriteIsUndone)
{
    ASSERT_TRUE(AppendMessageRecord(file, Numbered(1), {1, 0ms}, false));
    ASSERT_TRUE(AppendMessageRecord(file, Numbered(2), {1, 0ms}, false));

    // A file size limit 50 bytes past the end makes the next write stop half way.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write return an error instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    bool appended = true;
    // With room for 50 bytes the write stops at 250 and the file must be cut back to 200; with
    // room for 0 it fails before storing anything.
    for (const rlim_t room : {50, 0}) {
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again.
        rlimit tight{200 + room, old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        // The result is only stored here, so that the limit is lifted before anything is reported:
        // it applies to every file this process writes, output included.
        appended = AppendMessageRecord(file, Numbered(3), {1, 0ms}, false);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(appended) << room;
        EXPECT_EQ(std::filesystem::file_size(file), 200u) << room;
    }
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(AppendMessageRecord(file, Numbered(3), {1, 0ms}, false));
    EXPECT_EQ(std::filesystem::file_size(file), 300u);
}
