/*
 * Runs EventStore against real message, attendance and backup files in a temporary environment,
 * with a fake clock, a counted sleep and a ShareBlock in ordinary memory. A test feeds a
 * controller or reader reply in hex, then compares the outcome with the bytes on disk and the ring
 * position. An event's message record comes first, then attendance and ring, and the outcome tells
 * the caller whether the controller's copy may be deleted. The restart tests fork a child that
 * dies by SIGKILL and let a second store in the parent pick up what the child left on disk.
 */
#include "server/engine/EventStore.h"
#include "records/ErrorMessageFile.h"
#include "protocol/NetworkForm.h"

#include "tests/engine/EventStoreFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SemaphoreBounds.h"
#include "tests/support/TestEnv.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using recordstest::At;
using recordstest::CountingSleep;
using recordstest::DataFile;
using recordstest::Pc;
using recordstest::ReadBytes;
using recordstest::Sparse;
using recordstest::WriteBytes;
using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// The PC time, lowest unit first: second 40, minute 15, hour 8, weekday 7, day 1, month 3, year 8.
// It is ten seconds later than the event's own 08:15:30, so a test can tell which of the two times
// a field was filled from.
constexpr const char* kStamp = "28 0F 08 07 01 03 08";
// Form 1, node 5: code 9, source 1, 08:15:30 Saturday 1 March 2008, user 300, duty type 1.
constexpr const char* kEvent =
    "20 05 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
// The stored form drops the reply's node byte, so everything after it moves down by one: the code
// goes from reply byte 2 to record byte 1, the user from bytes 12 and 13 to bytes 11 and 12.
constexpr const char* kEventRecord =
    "20 09 01 1E 0F 08 07 01 03 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
// The same with month 13.
constexpr const char* kMonth13 =
    "20 05 09 01 1E 0F 08 07 01 0D 08 00 01 2C 20 00 00 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";

// An attendance record as the event road leaves it: code, time, date, user, duty type.
MessageRecord Attendance(std::uint8_t code, int hour, int minute, int day, int month, int yearByte, int user,
                         int dutyType = 0)
{
    MessageRecord r;
    r[1] = code;
    r[4] = static_cast<std::uint8_t>(minute);
    r[5] = static_cast<std::uint8_t>(hour);
    r[6] = 1;
    r[7] = static_cast<std::uint8_t>(day);
    r[8] = static_cast<std::uint8_t>(month);
    r[9] = static_cast<std::uint8_t>(yearByte);
    // The user number is stored high byte first: 300 becomes 01 2C.
    r[11] = static_cast<std::uint8_t>(user >> 8);
    r[12] = static_cast<std::uint8_t>(user & 0xFF);
    // The duty type sits in the top three bits, so it must be 0 to 7; type 1 gives 0x20, as in
    // kEvent.
    r[13] = static_cast<std::uint8_t>(dutyType << 5);
    return r;
}

// Members are destroyed in reverse order of declaration: the store goes first, while the
// semaphore, block and clock it was built with still exist, and the environment with its folders
// goes last.
class EventStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Data());
        std::filesystem::create_directories(Backup());
        sem = platform::NamedSemaphore::Create("McuMsgServer");
        // A fatal failure here leaves SetUp before the pointer is dereferenced, and GoogleTest
        // then skips the test body.
        ASSERT_TRUE(sem);
        share = recordstest::DefaultShare();
        clock.Set(Pc());
        settings.dataFolder = Data().string();
        // The backup folder ends in a slash and the data folder does not, so the tests cover both
        // spellings when file names are joined to them.
        settings.backupFolder = Backup().string() + "/";
        store = std::make_unique<EventStore>(settings, clock, *sem, *share, sleep, semaphores.Waiter());
    }

    std::filesystem::path Data() const { return env.DataDir(); }
    std::filesystem::path Backup() const { return env.Root() / "backup"; }
    void SetBackup(bool on)
    {
        settings.backup = on;
        store->SetSettings(settings);
    }
    // The caller counts the re-polls, not the store: rePolls is how many times this event has
    // already been asked for again, and a test must raise it itself to get past RePoll.
    EventOutcome Store(const char* hex, std::uint8_t node = 5, int rePolls = 0)
    {
        const auto reply = FromHex(hex);
        return store->StoreEvent(node, reply, rePolls);
    }
    std::string FileHex(const std::filesystem::path& p) { return ToHex(ReadBytes(p)); }
    // Records lie in user order starting at user 0, so user 300 begins at 300 * DUTY_RECORD_SIZE
    // and the file must hold at least 301 records.
    DutyRecord DutyOf(const std::filesystem::path& p, int user)
    {
        const auto bytes = ReadBytes(p);
        EXPECT_GE(bytes.size(), static_cast<std::size_t>(user + 1) * DUTY_RECORD_SIZE);
        return DutyRecord::Decode(bytes.data() + user * DUTY_RECORD_SIZE);
    }
    // Counts every entry, subfolders included. The folder must exist, because directory_iterator
    // throws on a missing one.
    int FilesIn(const std::filesystem::path& folder)
    {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
        return n;
    }

    testsupport::TestEnv env;
    platform::FakeClock clock;
    std::unique_ptr<platform::NamedSemaphore> sem;
    std::unique_ptr<ShareBlock> share;
    CountingSleep sleep;
    testsupport::SemaphoreBounds semaphores;
    EventStoreSettings settings;
    std::unique_ptr<EventStore> store;
};

} // namespace

TEST_F(EventStoreTest, StoredEventReachesFileAttendanceAndRing)
{
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    // Record bytes 79 to 85 hold the PC time at which the event was stored; the event's own time
    // stays at bytes 3 to 9.
    const std::string want = Sparse({{0, kEventRecord}, {79, kStamp}, {96, "01 64 01"}});
    EXPECT_EQ(FileHex(Data() / "20080301.msg"), want);
    EXPECT_EQ(FilesIn(Backup()), 0) << "backup is off";

    EXPECT_EQ(share->ringWrite, 1);
    EXPECT_EQ(share->RingSlotState(0), RING_VALID);
    const auto ring = share->RingRecord(0);
    // The hex text takes three characters a byte with no space after the last, so 98 bytes are 293
    // characters. The comparison stops there because byte 98 of a ring record shares its place
    // with the next slot's state.
    EXPECT_EQ(ToHex(ring.data(), 98), want.substr(0, 98 * 3 - 1));

    const auto dut = Data() / "20080301.dut";
    // The first event of a day creates the file at full size, one record for each of the block's
    // 5000 users, not just up to user 300.
    ASSERT_EQ(std::filesystem::file_size(dut), 5000u * DUTY_RECORD_SIZE);
    const DutyRecord r = DutyOf(dut, 300);
    EXPECT_EQ(r.slots[0], 8 * 60 + 15);
    EXPECT_EQ(r.count, 1);
}

TEST_F(EventStoreTest, BackupOnWritesTheSameRecords)
{
    SetBackup(true);
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    EXPECT_TRUE(store->WriteSystemRecord(5, EV_NODE_BACK));
    const auto data = ReadBytes(Data() / "20080301.msg");
    // Two records of 100 bytes: the event is filed by its own date and the system record by the PC
    // date, and both are 1 March 2008 here.
    ASSERT_EQ(data.size(), 200u);
    EXPECT_EQ(ReadBytes(Backup() / "20080301.msg"), data);
    EXPECT_FALSE(std::filesystem::exists(Backup() / "20080301.dut")) << "attendance files stay in the data folder";
}

TEST_F(EventStoreTest, InvalidDateIsPolledFourTimesThenOneErrorLine)
{
    int polls = 1;
    int rePolls = 0;
    EventOutcome o;
    // Re-poll counts 0, 1 and 2 ask for the event again and count 3 gives up, which makes four
    // polls with the first one.
    while ((o = Store(kMonth13, 5, rePolls)) == EventOutcome::RePoll) {
        ++rePolls;
        ++polls;
    }
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(o, EventOutcome::ErrorLogged);
    // An event that can never be filed may be deleted once its error line is written; otherwise
    // the controller would go on offering it.
    EXPECT_TRUE(MayDelete(o));
    EXPECT_EQ(ReadBytes(Data() / std::string(ERROR_MESSAGE_FILE)), ReadBytes(DataFile("ErrorMessage-month13.txt")));
    EXPECT_EQ(FilesIn(Data()), 1) << "no message file, no attendance file";
    EXPECT_EQ(share->ringWrite, 0);
    EXPECT_EQ(share->RingSlotState(0), RING_END);

    // Lines are appended.
    EXPECT_EQ(Store(kMonth13, 5, EVENT_DATE_REPOLLS), EventOutcome::ErrorLogged);
    EXPECT_EQ(std::filesystem::file_size(Data() / std::string(ERROR_MESSAGE_FILE)), 2 * 85u);
}

// The same call as in the test above, but with no line written nothing on disk would tell of the
// event, so the outcome must not permit a delete.
TEST_F(EventStoreTest, InvalidDateWithoutItsErrorLineStaysInTheController)
{
    std::filesystem::create_directories(Data() / std::string(ERROR_MESSAGE_FILE)); // a folder: cannot be opened
    EXPECT_EQ(Store(kMonth13, 5, EVENT_DATE_REPOLLS), EventOutcome::Kept);
}

TEST_F(EventStoreTest, YearByte101ReadIn2006)
{
    clock.Set(At(2006, 3, 1, 10, 0, 0, 4));
    // 29 February, a Friday, year byte 101: no year near 2006 has that day.
    EXPECT_EQ(Store("20 05 09 01 1E 0F 08 06 1D 02 65 00 01 2C 20 00 00"), EventOutcome::Stored);
    const auto bytes = ReadBytes(Data() / "20060229.msg");
    ASSERT_EQ(bytes.size(), 100u);
    // The year byte 101 is replaced by the PC's year, while day 29 stays as sent. The file name
    // 20060229 is therefore no calendar date, yet the event is stored rather than polled again as
    // month 13 is.
    EXPECT_EQ(bytes[9], 6);
    EXPECT_EQ(bytes[7], 29);
}

TEST_F(EventStoreTest, ReaderEventNames1995And2095)
{
    SetBackup(true);
    share->networkForm = NET_FORM_318E;
    share->readerType[4] = 1;
    const auto reply = FromHex("1E 04 47 0A 01 1E 0F 08 07 01 03 5F 00 01 2C 20");
    EXPECT_TRUE(store->StoreReaderEvent(4, 9, reply));
    // Reply bytes 1 and 2 are left out of the record. Year byte 5F is 95, which the data folder's
    // file name reads as 1995 and the backup's as 2095; the record bytes are the same in both.
    const std::string want = Sparse({{0, "1E 0A 01 1E 0F 08 07 01 03 5F 00 01 2C 20"}, {79, kStamp}, {96, "09 04 01"}});
    EXPECT_EQ(FileHex(Data() / "19950301.msg"), want);
    EXPECT_EQ(FileHex(Backup() / "20950301.msg"), want);
    EXPECT_EQ(share->ringWrite, 1);
}

// An event whose "DEL" went unanswered and that its source offers again is reported stored
// without a second record; once a delete is acknowledged an equal event is a new one. The
// memory is per source: another node's or reader's equal event is stored.
TEST_F(EventStoreTest, EventOfferedAgainAfterAnUnansweredDeleteIsStoredOnce)
{
    const auto file = Data() / "20080301.msg";
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    store->DeleteAnswered(UnacknowledgedDeletes::Node(5), false);
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    EXPECT_EQ(std::filesystem::file_size(file), 1 * MESSAGE_RECORD_SIZE);
    EXPECT_EQ(share->ringWrite, 1) << "nor is it in the ring twice";
    // The repeat's own delete goes unanswered too, and the node 6 event that follows must not
    // disturb what is remembered for node 5.
    store->DeleteAnswered(UnacknowledgedDeletes::Node(5), false);
    EXPECT_EQ(Store(kEvent, 6), EventOutcome::Stored) << "node 6";
    EXPECT_EQ(std::filesystem::file_size(file), 2 * MESSAGE_RECORD_SIZE);
    store->DeleteAnswered(UnacknowledgedDeletes::Node(5), true);
    // The same bytes as before now add a third record, since the acknowledgement ended the memory
    // of node 5's event.
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    EXPECT_EQ(std::filesystem::file_size(file), 3 * MESSAGE_RECORD_SIZE);

    share->networkForm = NET_FORM_318E;
    share->readerType[4] = 1;
    const auto reply = FromHex("1E 04 47 0A 01 1E 0F 08 07 01 03 08 00 01 2C 20");
    EXPECT_TRUE(store->StoreReaderEvent(4, 9, reply));
    store->DeleteAnswered(UnacknowledgedDeletes::Reader(4, 9), false);
    EXPECT_TRUE(store->StoreReaderEvent(4, 9, reply));
    EXPECT_EQ(std::filesystem::file_size(file), 4 * MESSAGE_RECORD_SIZE);
    EXPECT_TRUE(store->StoreReaderEvent(4, 10, reply)) << "another reader";
    EXPECT_EQ(std::filesystem::file_size(file), 5 * MESSAGE_RECORD_SIZE);
}

// The server is killed after an event's append and before its "DEL": the next engine's store
// finds the event in the table the first one left, and the controller's repeat is not stored
// twice.
TEST_F(EventStoreTest, KillBetweenTheAppendAndTheDeleteStoresTheRepeatOnce)
{
    // Both stores below are built after this is set, so they share one table file; it is the one
    // thing besides the message files that carries over from the child.
    settings.unacknowledgedFile = env.Root() / "unacknowledged";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child opens its own semaphore handle, as a separate server process would. Its writes
        // to the share block stay in its own copy of memory, so the parent's ring does not move.
        auto sem2 = platform::NamedSemaphore::Create("McuMsgServer");
        EventStore killed(settings, clock, *sem2, *share, sleep);
        const auto reply = FromHex(kEvent);
        // SIGKILL runs no destructor and flushes no buffer, so whatever the next store finds was
        // written before StoreEvent returned. If the event was not stored, the child exits
        // normally and WIFSIGNALED fails in the parent.
        if (killed.StoreEvent(5, reply, 0) == EventOutcome::Stored) ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stored the event";
    const auto file = Data() / "20080301.msg";
    ASSERT_EQ(std::filesystem::file_size(file), MESSAGE_RECORD_SIZE);

    EventStore next(settings, clock, *sem, *share, sleep);
    EXPECT_EQ(next.StoreEvent(5, FromHex(kEvent), 0), EventOutcome::Stored);
    EXPECT_EQ(std::filesystem::file_size(file), MESSAGE_RECORD_SIZE);
    next.DeleteAnswered(UnacknowledgedDeletes::Node(5), true);
    EXPECT_EQ(next.StoreEvent(5, FromHex(kEvent), 0), EventOutcome::Stored);
    EXPECT_EQ(std::filesystem::file_size(file), 2 * MESSAGE_RECORD_SIZE) << "acknowledged: a new event";
}

// The server is killed at each step of an event's store, and the controller, whose event was
// never deleted, offers it again to the next engine (with a later PC time): the message file
// holds it once and the attendance file has its stamp once. Killed before the append, the
// event is stored after the restart, not taken as stored. A record that another writer
// appended after it before the restart does not hide it. A reader's event is looked for in
// its own file (1995 here).
TEST_F(EventStoreTest, KillInsideAnEventsStoreLeavesItStoredOnce)
{
    settings.unacknowledgedFile = env.Root() / "unacknowledged";
    struct Case {
        StoreStep step;
        bool reader;
    };
    // Each step asks something different of the second store: after BeforeAppend it must do
    // everything, after Appended it must not append again but still has to stamp attendance, and
    // from AttendanceUpdated on it must not stamp again.
    const Case cases[] = {{StoreStep::BeforeAppend, false}, {StoreStep::Appended, false},
                          {StoreStep::AttendanceUpdated, false}, {StoreStep::RingWritten, false},
                          {StoreStep::BeforeAppend, true}, {StoreStep::Appended, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << static_cast<int>(c.step) << (c.reader ? " reader" : ""));
        std::filesystem::remove_all(Data());
        std::filesystem::create_directories(Data());
        // The table lies outside the data folder, so emptying that folder does not remove it, and
        // an entry left by the previous case would make this event look like a repeat.
        std::filesystem::remove(settings.unacknowledgedFile);
        share->networkForm = c.reader ? NET_FORM_318E : 1;
        share->readerType[4] = 1;
        const auto reply = FromHex(c.reader ? "1E 04 47 0A 01 1E 0F 08 07 01 03 5F 00 01 2C 20" : kEvent);
        const auto offer = [&](EventStore& to) {
            return c.reader ? to.StoreReaderEvent(4, 9, reply) : to.StoreEvent(5, reply, 0) == EventOutcome::Stored;
        };
        const auto msg = Data() / (c.reader ? "19950301.msg" : "20080301.msg");
        std::vector<std::uint8_t> event = FromHex(c.reader ? "1E 0A 01 1E 0F 08 07 01 03 5F 00 01 2C 20" : kEventRecord);
        // Pads the event with zeros to the length the store compares. Whole records cannot be
        // compared, since the PC time in them depends on which of the two stores wrote it.
        event.resize(UnacknowledgedDeletes::COMPARED);
        clock.Set(Pc());

        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto sem2 = platform::NamedSemaphore::Create("McuMsgServer");
            // The hook goes into a copy of the settings; the store built later from the originals
            // runs in the test process, which the hook would otherwise kill.
            EventStoreSettings killedSettings = settings;
            killedSettings.onStep = [&c](StoreStep at) {
                if (at == c.step) ::raise(SIGKILL);
            };
            EventStore killed(killedSettings, clock, *sem2, *share, sleep);
            offer(killed);
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not stop at its step";
        // Four seconds after the child's PC time, so a match that included the storing time would
        // miss the record already there.
        clock.Set(At(2008, 3, 1, 8, 15, 44, 7));
        // Puts a foreign record at the end of the file, so looking at the last record alone would
        // not find the event. Killed before the append, the file does not exist yet and this
        // becomes its first record.
        ASSERT_TRUE(AppendMessageRecord(msg, MakeSystemRecord(0, EV_NODE_LOST, clock.Now()), EVENT_FILE_OPEN, false));

        EventStore next(settings, clock, *sem, *share, sleep);
        EXPECT_TRUE(offer(next));
        const auto bytes = ReadBytes(msg);
        int copies = 0;
        for (std::size_t at = 0; at + MESSAGE_RECORD_SIZE <= bytes.size(); at += MESSAGE_RECORD_SIZE)
            if (std::equal(event.begin(), event.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) ++copies;
        EXPECT_EQ(copies, 1);
        // For year byte 95 the attendance file is named 2095 although the message file is named
        // 1995. A count of 1 rules out both a lost stamp and a doubled one.
        const DutyRecord r = DutyOf(Data() / (c.reader ? "20950301.dut" : "20080301.dut"), 300);
        EXPECT_EQ(r.slots[0], 8 * 60 + 15);
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.slots[7], 0);
    }
}

// Day and month are both 0. A reader's event is filed under that date as it stands, with no error
// line, but there is no day whose attendance it could count for.
TEST_F(EventStoreTest, ReaderEventWithMonth0UpdatesNoAttendanceFile)
{
    share->networkForm = NET_FORM_318E;
    share->readerType[4] = 1;
    const auto reply = FromHex("1E 04 47 0A 01 1E 0F 08 07 00 00 08 00 01 2C 20");
    EXPECT_TRUE(store->StoreReaderEvent(4, 9, reply));
    EXPECT_TRUE(std::filesystem::exists(Data() / "20080000.msg"));
    EXPECT_EQ(FilesIn(Data()), 1);
}

TEST_F(EventStoreTest, HeldMessageFileKeepsTheEventForALaterPass)
{
    SetBackup(true);
    const auto file = Data() / "20080301.msg";
    const int other = ::open(file.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    // flock belongs to the open file, not to the process, so this second descriptor shuts the
    // store out even though both are in one process.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(Store(kEvent), EventOutcome::Kept);
    EXPECT_FALSE(MayDelete(EventOutcome::Kept));
    // Nine pauses of 20 ms, 180 ms in all, and then the store gives up instead of blocking the
    // caller.
    EXPECT_EQ(*sleep.pauses, std::vector<std::chrono::milliseconds>(9, 20ms));
    EXPECT_EQ(std::filesystem::file_size(file), 0u);
    // The message file comes first: when it fails, the backup, attendance and ring are left alone,
    // so the later pass can do the whole event without doubling any of them.
    EXPECT_EQ(FilesIn(Backup()), 0);
    EXPECT_FALSE(std::filesystem::exists(Data() / "20080301.dut"));
    EXPECT_EQ(share->ringWrite, 0);

    ::close(other);
    // Closing the descriptor dropped the lock, and the retry leaves exactly one record in each
    // place.
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    EXPECT_EQ(std::filesystem::file_size(file), 100u);
    EXPECT_EQ(std::filesystem::file_size(Backup() / "20080301.msg"), 100u);
    EXPECT_EQ(DutyOf(Data() / "20080301.dut", 300).count, 1);
    EXPECT_EQ(share->ringWrite, 1);
}

TEST_F(EventStoreTest, MissingDataFolderKeepsTheEventAndGivesUp)
{
    std::filesystem::remove_all(Data());
    EXPECT_EQ(Store(kEvent), EventOutcome::Kept);
    EXPECT_EQ(sleep.pauses->size(), 9u);
    EXPECT_FALSE(store->WriteSystemRecord(5, EV_NODE_LOST));
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 1, 3, 8, 1)));
    // The counter runs on through the three calls: 9 pauses for the event, 9 for the system record
    // and 99 for the attendance file, which is given far more tries.
    EXPECT_EQ(sleep.pauses->size(), 9u + 9u + 99u) << "every open is bounded";
}

TEST_F(EventStoreTest, SemaphoreHeldElsewhereKeepsTheEvent)
{
    auto other = platform::NamedSemaphore::Open("McuMsgServer");
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->TryWait());
    // With the cap at zero the wait ends at once, while Bounds still reports the 5000 ms the store
    // asked for.
    semaphores.cap = 0ms;
    EXPECT_EQ(Store(kEvent), EventOutcome::Kept);
    EXPECT_EQ(semaphores.Bounds(), (std::vector<std::chrono::milliseconds>{5000ms}));
    EXPECT_FALSE(std::filesystem::exists(Data() / "20080301.msg"));
    other->Release();
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
}

TEST_F(EventStoreTest, FilesGoOnlyWhereTheSettingsSay)
{
    const auto elsewhere = env.Root() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::string path = elsewhere.string() + "/";
    // Copies no terminating zero; the block starts out zeroed, so the path ends where the copied
    // characters do. The folder exists, so a store that followed the block's path would succeed
    // there and be caught.
    std::copy(path.begin(), path.end(), share->dataPath);
    EXPECT_EQ(Store(kEvent), EventOutcome::Stored);
    EXPECT_EQ(FilesIn(elsewhere), 0);
    EXPECT_TRUE(std::filesystem::exists(Data() / "20080301.msg"));
}

TEST_F(EventStoreTest, SystemRecordsOfOneSecondAreBothAppended)
{
    EXPECT_TRUE(store->WriteSystemRecord(7, EV_NODE_LOST));
    EXPECT_TRUE(store->WriteSystemRecord(7, EV_NODE_BACK));
    // The fake clock stands still, so the records differ in byte 10 alone, 16 for lost and 17 for
    // back; equal times must not make the second one a repeat. The PC time is at byte 3 and again
    // at byte 80, one further on than in an event.
    EXPECT_EQ(FileHex(Data() / "20080301.msg"),
              Sparse({{3, "28 0F 08 07 01 03 08 16"}, {80, kStamp}, {96, "07"}}) + " " +
                  Sparse({{3, "28 0F 08 07 01 03 08 17"}, {80, kStamp}, {96, "07"}}));
    EXPECT_EQ(share->ringWrite, 0) << "system records stay out of the ring";
    EXPECT_FALSE(std::filesystem::exists(Data() / "20080301.dut"));
}

TEST_F(EventStoreTest, AttendanceDayChange)
{
    // dayStart counts minutes from midnight, so 239 is 03:59. An earlier time belongs to the day
    // before and is counted on past 24 hours: 03:58 is 238, and 238 + 1440 = 1678. Every case has
    // its own file, so its stamp lands in an unused slot 0.
    struct Case {
        const char* name;
        int dayStart, hour, minute, day, month, yearByte;
        const char* file;
        int minutes;
    };
    const Case cases[] = {
        {"03:58 on 1 March 2008 belongs to 29 February", 239, 3, 58, 1, 3, 8, "20080229.dut", 1678},
        {"03:59 on 1 March 2008 is the new day", 239, 3, 59, 1, 3, 8, "20080301.dut", 239},
        {"00:10 on 1 January with the change at 00:30", 30, 0, 10, 1, 1, 8, "20071231.dut", 1450},
        {"00:00 on 1 March 2100, a common year", 239, 0, 0, 1, 3, 100, "21000228.dut", 1440},
        {"01:00 on 1 March 2000, a leap year", 239, 1, 0, 1, 3, 0, "20000229.dut", 1500},
    };
    share->dutyUsers = 10;
    for (const auto& c : cases) {
        share->dayStart = c.dayStart;
        EXPECT_TRUE(store->UpdateDutyFile(Attendance(9, c.hour, c.minute, c.day, c.month, c.yearByte, 4))) << c.name;
        EXPECT_EQ(DutyOf(Data() / c.file, 4).slots[0], c.minutes) << c.name;
    }
}

TEST_F(EventStoreTest, EventsThatTouchNoAttendanceFile)
{
    share->dutyUsers = 10;
    MessageRecord notForAttendance = Attendance(9, 8, 0, 1, 3, 8, 4);
    // Bit 0 of byte 15 is enough to keep an event with an attendance code and a valid date out of
    // the attendance file.
    notForAttendance[15] = 0x01;
    EXPECT_FALSE(store->UpdateDutyFile(notForAttendance));
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(12, 8, 0, 1, 3, 8, 4))) << "not an attendance code";
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 0, 3, 8, 4))) << "day 0";
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 1, 13, 8, 4))) << "month 13";
    // These refusals are decided before the file is opened, so not even an empty one is created.
    EXPECT_EQ(FilesIn(Data()), 0);

    for (const int code : {9, 10, 11, 18, 19, 28, 39, 100})
        EXPECT_TRUE(store->UpdateDutyFile(Attendance(static_cast<std::uint8_t>(code), 8, 0, 1, 3, 8, 4))) << code;
}

TEST_F(EventStoreTest, UserNumbersBeyondTheUsersPerFileAreSkipped)
{
    share->dutyUsers = 10;
    // With 10 users per file the valid numbers are 0 to 9, so 10 is the first one outside; 65535
    // is the largest that the two user bytes can hold.
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 1, 3, 8, 10)));
    EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 1, 3, 8, 65535)));
    // Unlike a refused code or date, a user number out of range still leaves the day's file
    // created at full size.
    EXPECT_EQ(std::filesystem::file_size(Data() / "20080301.dut"), 10u * DUTY_RECORD_SIZE);

    for (const std::int32_t users : {0, -5, 20001}) {
        // A users-per-file value out of range stops the update before any file is made. The date
        // moves to 2 March because the file of 1 March already exists and would prove nothing.
        share->dutyUsers = users;
        EXPECT_FALSE(store->UpdateDutyFile(Attendance(9, 8, 0, 2, 3, 8, 1))) << users;
    }
    EXPECT_FALSE(std::filesystem::exists(Data() / "20080302.dut"));
}

TEST_F(EventStoreTest, MethodByDutyTypeFromTheShareBlock)
{
    share->dutyUsers = 10;
    share->dutyMethod = DUTY_METHOD_BY_TYPE;
    EXPECT_TRUE(store->UpdateDutyFile(Attendance(9, 17, 0, 1, 3, 8, 2, 1)));
    EXPECT_TRUE(store->UpdateDutyFile(Attendance(9, 17, 3, 1, 3, 8, 2, 1)));
    EXPECT_TRUE(store->UpdateDutyFile(Attendance(9, 17, 4, 1, 3, 8, 2, 2)));
    const DutyRecord r = DutyOf(Data() / "20080301.dut", 2);
    EXPECT_EQ(r.slots[7], 0);
    // 17:04 is 17 * 60 + 4 = 1024. It is recorded under type 2 although a type 1 stamp came a
    // minute earlier, and the second type 1 stamp at 17:03 leaves slot 7 empty.
    EXPECT_EQ(r.slots[8], 1024);
    EXPECT_EQ(r.lastType, 2);
}

TEST_F(EventStoreTest, OldAttendanceFileIsConvertedBeforeTheUpdate)
{
    share->dutyUsers = 3;
    const auto dut = Data() / "20080301.dut";
    WriteBytes(dut, ReadBytes(DataFile("old-28-3users.dut")));
    EXPECT_TRUE(store->UpdateDutyFile(Attendance(9, 8, 15, 1, 3, 8, 1)));

    // Record 1 converted, then stamped: its flag bit 7 with state 9 clears the float at 0
    // and byte 24; method 0 with count 0 puts 08:15 (495) into slot 0.
    auto want = ReadBytes(DataFile("converted-48-3users.dut"));
    const auto record1 = FromHex("00 00 00 00 00 00 01 00 00 00 00 00 FF FF FF FF 00 00 01 02 03 04 05 06 "
                                 "00 82 07 08 EF 01 00 00 00 00 10 02 20 03 30 04 40 05 50 06 00 00 00 00");
    // Replaces the middle one of three records. The other two must equal the plain conversion, so
    // updating one user converts the whole file and stamps nobody else. In the bytes above, slot 0
    // is EF 01, low byte first: 0x01EF = 495.
    std::copy(record1.begin(), record1.end(), want.begin() + DUTY_RECORD_SIZE);
    EXPECT_EQ(ToHex(ReadBytes(dut)), ToHex(want));
}

TEST_F(EventStoreTest, SettingsFromTheProfile)
{
    platform::Profile profile("537Server");
    ASSERT_TRUE(profile.WriteString("Files", "Path", "/srv/pelox/"));
    ASSERT_TRUE(profile.WriteInt("Files", "CHECK_BACKUP", 1));
    ASSERT_TRUE(profile.WriteString("Files", "BACKUP_PATH", "/mnt/copy"));
    const EventStoreSettings s = EventStoreSettings::FromProfile(profile);
    // Both folders come back exactly as written, with or without the final slash.
    EXPECT_EQ(s.dataFolder, "/srv/pelox/");
    EXPECT_TRUE(s.backup);
    EXPECT_EQ(s.backupFolder, "/mnt/copy");
    // No key was written for this one, so true is its default.
    EXPECT_TRUE(s.syncEvents);

    // The switch alone decides: backup goes off although BACKUP_PATH is still set.
    ASSERT_TRUE(profile.WriteInt("Files", "CHECK_BACKUP", 0));
    EXPECT_FALSE(EventStoreSettings::FromProfile(profile).backup);
}
