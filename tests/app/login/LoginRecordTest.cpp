// The login and logout records byte for byte at a fixed clock, 0xFF for a reading that is no
// calendar time, the file of the first reading across midnight, the backup copy, and a
// message file held by another writer.

#include "server/app/login/CLogin.h"
#include "server/app/login/LoginRecord.h"
#include "records/MessageFile.h"
#include "tests/app/login/LoginRig.h"
#include "tests/support/Hex.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace loginrig;
using testsupport::ToHex;

namespace {

// Friday 17 May 2024, 09:05:30.250, and the same a second later.
const platform::LocalTime AT{2024, 5, 17, 9, 5, 30, 250, 6};
// One second apart, so the two time fields of a record differ (1E against 1F in the seconds byte)
// and a swap would show.
const platform::LocalTime AT_NEXT{2024, 5, 17, 9, 5, 31, 0, 6};

std::string RecordHex(const MessageRecord& r)
{
    return ToHex(r.data(), r.bytes.size());
}

// Gives n zero bytes in ToHex's form, with blanks between them but none at the ends: Zeros(3) is
// "00 00 00". The caller adds the blanks around it.
std::string Zeros(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += i ? " 00" : "00";
    return s;
}

// Data and message folder are the same here, and the clock gives AT once and then AT_NEXT until a
// test resets it.
struct RecordRig : ::testing::Test {
    testsupport::TestEnv env;
    platform::Profile profile{"537Server"};
    SeriesClock clock{{AT, AT_NEXT}};
    int sleeps = 0;
    // Counts the pauses instead of sleeping, so the retry tests run at once and can check the
    // exact number of waits.
    CLogin login{profile, clock, [this](std::chrono::milliseconds) { ++sleeps; }};

    void SetUp() override
    {
        login.SetDataFolder(env.DataDir().string());
        login.SetMessageFolder(env.DataDir().string() + "/");
        login.LoadAccounts();
    }
    std::string Day(const fs::path& folder, const char* name) { return ReadAll(folder / name); }
};

} // namespace

// Bytes 3 to 9 hold the first reading as second, minute, hour, weekday, day, month and two-digit
// year: 1E 05 09 06 11 05 18 is 09:05:30 on day 6, 17 May 24. Byte 10 is the event (0x14 is 20,
// login), 12 to 31 the name, 81 to 87 the second reading and 96 to 99 the account, low byte first.
TEST(LoginRecordBytes, GoldenLoginAndLogout)
{
    const MessageRecord in = MakeLoginRecord(EV_LOGIN, 1, "kandrilowa", AT, AT_NEXT);
    EXPECT_EQ(RecordHex(in), "00 00 00 1E 05 09 06 11 05 18 14 00 "
                             "6B 61 6E 64 72 69 6C 6F 77 61 00 00 00 00 00 00 00 00 00 00 " +
                                 Zeros(49) + " 1F 05 09 06 11 05 18 " + Zeros(8) + " 01 00 00 00");
    const MessageRecord out = MakeLoginRecord(EV_LOGOUT, 119, "x", AT, AT);
    EXPECT_EQ(out[10], 21);
    EXPECT_EQ(out[12], 'x');
    EXPECT_EQ(out[13], 0);
    EXPECT_EQ(out[96], 119);
}

// Month 13 spoils only its own reading: those seven bytes become FF, while the other reading and
// the event code stay as usual.
TEST(LoginRecordBytes, ReadingThatIsNoCalendarTimeGives0xFF)
{
    platform::LocalTime bad = AT;
    bad.month = 13;
    const MessageRecord first = MakeLoginRecord(EV_LOGIN, 0, "plome", bad, AT);
    EXPECT_EQ(ToHex(first.data() + 3, 7), "FF FF FF FF FF FF FF");
    EXPECT_EQ(ToHex(first.data() + 81, 7), "1E 05 09 06 11 05 18");
    const MessageRecord second = MakeLoginRecord(EV_LOGIN, 0, "plome", AT, bad);
    EXPECT_EQ(ToHex(second.data() + 3, 7), "1E 05 09 06 11 05 18");
    EXPECT_EQ(ToHex(second.data() + 81, 7), "FF FF FF FF FF FF FF");
    EXPECT_EQ(second[10], EV_LOGIN);
}

// The name field is bytes 12 to 31. Of 20 characters 19 are kept, byte 31 stays zero as the end,
// and byte 32 shows that nothing ran over.
TEST(LoginRecordBytes, NameOfTwentyBytesKeepsItsZero)
{
    const MessageRecord r = MakeLoginRecord(EV_LOGIN, 3, std::string(20, 'N'), AT, AT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + 12), 19), std::string(19, 'N'));
    EXPECT_EQ(r[31], 0);
    EXPECT_EQ(r[32], 0);
}

TEST_F(RecordRig, CurrentUsersRecordGoesToTheDayOfThePcDate)
{
    // The accepted check makes account 1 the current user, and AppendRecord takes the number and
    // name for the record from there.
    ASSERT_EQ(login.CheckAccount("kandrilowa", "kandrilowa"), 1);
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 1);
    // With a single reading left, both time fields of the logout get the same second.
    clock.Reset({AT_NEXT});
    EXPECT_EQ(login.AppendRecord(EV_LOGOUT), 1);
    const std::string file = Day(env.DataDir(), "20240517.msg");
    // Two records of 100 bytes: the second was appended, not written over the first.
    ASSERT_EQ(file.size(), 200u);
    EXPECT_EQ(file.substr(0, 100), std::string(reinterpret_cast<const char*>(
                                                   MakeLoginRecord(EV_LOGIN, 1, "kandrilowa", AT, AT_NEXT).data()),
                                               100));
    EXPECT_EQ(file[100 + 10], 21);
    EXPECT_EQ(file[100 + 96], 1);
}

TEST_F(RecordRig, LoginJustBeforeMidnightStaysInThatDaysFile)
{
    // The first reading is 23:59:59 on the 17th (3B 3B 17) and the second is midnight on the 18th
    // (00 00 00, day 0x12). The first alone picks the file, so the record isn't split or moved.
    clock.Reset({{2024, 5, 17, 23, 59, 59, 900, 6}, {2024, 5, 18, 0, 0, 0, 0, 7}});
    ASSERT_EQ(login.AppendRecord(EV_LOGIN), 1);
    EXPECT_FALSE(fs::exists(env.DataDir() / "20240518.msg"));
    const std::string file = Day(env.DataDir(), "20240517.msg");
    ASSERT_EQ(file.size(), 100u);
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(file.data()) + 3, 7), "3B 3B 17 06 11 05 18");
    EXPECT_EQ(ToHex(reinterpret_cast<const std::uint8_t*>(file.data()) + 81, 7), "00 00 00 07 12 05 18");
}

// A bad reading can be stored as FF inside a record, but the file name needs a real date. Month 0
// in the first reading therefore stops the write, even though the second reading is valid.
TEST_F(RecordRig, FirstReadingThatIsNoDateWritesNothing)
{
    clock.Reset({{2024, 0, 17, 9, 0, 0, 0, 6}, AT});
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 0);
    // Looks for any .msg file, since a name made from a bad date could be anything.
    for (const auto& e : fs::directory_iterator(env.DataDir()))
        EXPECT_NE(e.path().extension(), ".msg") << e.path();
}

TEST_F(RecordRig, BackupCopyWhenSwitchedOn)
{
    const fs::path backup = env.Root() / "backup";
    fs::create_directories(backup);
    ASSERT_TRUE(profile.WriteString("Files", "BACKUP_PATH", backup.string()));
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 1);
    EXPECT_FALSE(fs::exists(backup / "20240517.msg"));   // CHECK_BACKUP is 0 by default

    // The same CLogin follows the changed setting on its next append, without being built again.
    ASSERT_TRUE(profile.WriteInt("Files", "CHECK_BACKUP", 1));
    clock.Reset({AT});
    EXPECT_EQ(login.AppendRecord(EV_LOGOUT), 1);
    const std::string copy = Day(backup, "20240517.msg");
    ASSERT_EQ(copy.size(), 100u);
    // The first record was written with the backup off, so the copy holds only the second, which
    // starts at byte 100 of the main file.
    EXPECT_EQ(copy, Day(env.DataDir(), "20240517.msg").substr(100));

    // A backup folder that is gone does not stop the record itself.
    ASSERT_TRUE(profile.WriteString("Files", "BACKUP_PATH", (env.Root() / "gone").string()));
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 1);
    // Three records of 100 bytes: the failed copy cost neither the record nor the return value of
    // 1.
    EXPECT_EQ(fs::file_size(env.DataDir() / "20240517.msg"), 300u);
}

TEST_F(RecordRig, FileHeldByAnotherWriterIsTriedTenTimesThenGivenUp)
{
    auto held = MessageFile::Open(env.DataDir() / "20240517.msg", {1, std::chrono::milliseconds(0)});
    ASSERT_TRUE(held);
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 0);
    // Each attempt waits 100 ms for the lock in 1 ms steps; a pause after each failed attempt
    // but the last.
    EXPECT_EQ(sleeps, 10 * 100 + 9);
    // The file is still empty, so no attempt wrote part of a record past the lock.
    EXPECT_EQ(fs::file_size(env.DataDir() / "20240517.msg"), 0u);
    // Once the lock is free the same login writes again; giving up earlier leaves it usable.
    held.reset();
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 1);
}

// Written without "McuMsgServer", a login record waits for the writers' lock of a file that
// the link thread holds through a synced append (here 300 ms), rather than failing.
TEST_F(RecordRig, RecordWaitsForAWriterThatHoldsTheFile)
{
    auto held = MessageFile::Open(env.DataDir() / "20240517.msg", {1, std::chrono::milliseconds(0)});
    ASSERT_TRUE(held);
    // A failed attempt takes 100 waits and one pause, so the 300th call falls in the third attempt
    // (calls 203 to 302). The lock is freed there and that attempt succeeds. `held` is declared
    // first because the lambda refers to it.
    CLogin waiting{profile, clock, [&](std::chrono::milliseconds) {
                       if (++sleeps == 300) held.reset();
                   }};
    // Given without the trailing slash that SetUp uses; both forms must lead to the same file.
    waiting.SetMessageFolder(env.DataDir().string());
    EXPECT_EQ(waiting.AppendRecord(EV_LOGIN), 1);
    EXPECT_EQ(fs::file_size(env.DataDir() / "20240517.msg"), 100u);
}

TEST_F(RecordRig, WithoutAMessageFolderNothingIsWritten)
{
    // Replaces the folder from SetUp. An empty one has to be refused, because a bare file name
    // would be taken relative to the working directory.
    login.SetMessageFolder("");
    EXPECT_EQ(login.AppendRecord(EV_LOGIN), 0);
}
