/*
 * Carries each polled event from its raw reply to disk and to the shared block. StoreEvent and
 * StoreReaderEvent convert the reply and meet in StoreOnce, which sets a mark in unacknowledged_
 * around StoreRecord, so that an event offered again is not appended twice. StoreRecord does the
 * writing in a fixed order while the semaphore is held. The constructor settles marks left by an
 * earlier run before it returns. Settings are read as immutable snapshots, so a change on another
 * thread does not disturb a method halfway through its work.
 */
#include "server/engine/EventStore.h"

#include "records/CCalendar.h"
#include "records/ErrorMessageFile.h"
#include "server/engine/EventRingWriter.h"

#include "platform/PathJoin.h"
#include "platform/RuntimeDir.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>
#include <utility>

namespace {

// Holds "McuMsgServer" for one scope.
class MsgServerHold {
public:
    // The wait may time out, so a caller must test Held() before it touches a file.
    MsgServerHold(platform::NamedSemaphore& s, const platform::SemaphoreWaiter& wait)
        : sem_(s), held_(platform::WaitWithin(wait, s, MSG_SERVER_WAIT))
    {
    }
    ~MsgServerHold()
    {
        // Releasing after a failed wait would raise the semaphore's count while another holder is
        // still at work.
        if (held_) sem_.Release();
    }
    // A copy would release the same hold a second time.
    MsgServerHold(const MsgServerHold&) = delete;
    MsgServerHold& operator=(const MsgServerHold&) = delete;
    bool Held() const { return held_; }

private:
    platform::NamedSemaphore& sem_;
    bool held_;
};

// The data folder's file of a reader event takes years above 90 as 19xx.
int ReaderDataYear(const MessageRecord& r)
{
    // Year byte 95 gives 1995, 90 gives 2090 and 24 gives 2024.
    return r.YearByte() > 90 ? 1900 + r.YearByte() : 2000 + r.YearByte();
}

// The last of the last `window` whole records of `file` that is equal to `r` in the compared
// positions.
std::optional<MessageRecord> FindNearEnd(const std::filesystem::path& file, const MessageRecord& r, std::size_t window)
{
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (!in || ec) return std::nullopt;
    // The division drops a partial record at the end of the file; an empty file gives 0 and the
    // loop does not run.
    const std::size_t whole = size / MESSAGE_RECORD_SIZE;
    // Newest first. With 100 whole records and a window of 64, k runs from 100 down to 37.
    for (std::size_t k = whole; k > 0 && whole - k < window; --k) {
        MessageRecord found;
        in.seekg(static_cast<std::streamoff>((k - 1) * MESSAGE_RECORD_SIZE));
        if (!in.read(reinterpret_cast<char*>(found.bytes.data()), MESSAGE_RECORD_SIZE)) return std::nullopt;
        // Bytes from COMPARED on may differ, so the file's own copy is returned and not `r`.
        if (std::equal(r.bytes.begin(), r.bytes.begin() + UnacknowledgedDeletes::COMPARED, found.bytes.begin()))
            return found;
    }
    return std::nullopt;
}

bool IsAttendanceCode(std::uint8_t code)
{
    switch (code) {
    case 9: case 10: case 11: case 18: case 19: case 28: case 39: case 100:
        return true;
    default:
        return false;
    }
}

} // namespace

EventStoreSettings EventStoreSettings::FromProfile(const platform::Profile& profile)
{
    EventStoreSettings s;
    s.dataFolder = profile.GetString("Files", "Path");
    s.backup = profile.GetInt("Files", "CHECK_BACKUP", 0) != 0;
    s.backupFolder = profile.GetString("Files", "BACKUP_PATH");
    const std::filesystem::path runtime = platform::RuntimeDir();
    if (!runtime.empty()) s.unacknowledgedFile = runtime / UNACKNOWLEDGED_DELETES_FILE;
    return s;
}

// unacknowledged_ reads its path through settings_, since the `settings` argument has been moved
// from by then; this relies on settings_ being declared before it in the class.
EventStore::EventStore(EventStoreSettings settings, const platform::Clock& clock, platform::NamedSemaphore& msgServer,
                       ShareBlock& share, RetrySleep sleep, platform::SemaphoreWaiter waitMsgServer)
    : settings_(std::make_shared<const EventStoreSettings>(std::move(settings))), clock_(clock), msgServer_(msgServer), share_(share), sleep_(std::move(sleep)),
      waitMsgServer_(std::move(waitMsgServer)),
      unacknowledged_(settings_->unacknowledgedFile)
{
    // Last, because settling uses the semaphore, the shared block and the retry sleep, which must
    // all be set by then.
    SettlePendingEvents();
}

void EventStore::SettlePendingEvents()
{
    const auto s = CurrentSettings();
    unacknowledged_.SettlePending([&](std::uint32_t source, const MessageRecord& pending) {
        if (s->dataFolder.empty()) return false;
        // Must give the same year as the store did, or the wrong day's file is searched: readers
        // go by ReaderDataYear, nodes are 20xx.
        const int year =
            source >= UnacknowledgedDeletes::NODES ? ReaderDataYear(pending) : 2000 + pending.YearByte();
        // Taken anew for each pending event and kept through UpdateDutyFile, which needs it held.
        MsgServerHold hold(msgServer_, waitMsgServer_);
        if (!hold.Held()) return false;
        const std::optional<MessageRecord> r = FindNearEnd(
            MessageFile::PathFor(s->dataFolder, year, pending.Month(), pending.Day()), pending, PENDING_SEARCH_RECORDS);
        if (!r) return false;
        // The crash may have come before its attendance update or after it: a stamp the
        // attendance record already holds leaves it unchanged.
        UpdateDutyFile(*r);
        // The message file alone decides: the event counts as stored even when UpdateDutyFile
        // returned false.
        return true;
    });
}

void EventStore::SetSettings(const EventStoreSettings& settings)
{
    // The copy is made before the lock, which then covers little more than the pointer's exchange.
    // A method still using the old snapshot keeps it alive through its own shared_ptr.
    auto next = std::make_shared<const EventStoreSettings>(settings);
    std::lock_guard lock(settingsMutex_);
    settings_ = std::move(next);
}

EventStoreSettings EventStore::Settings() const
{
    return *CurrentSettings();
}

std::shared_ptr<const EventStoreSettings> EventStore::CurrentSettings() const
{
    std::lock_guard lock(settingsMutex_);
    return settings_;
}

EventOutcome EventStore::StoreEvent(std::uint8_t node, std::span<const std::uint8_t> reply, int rePolls)
{
    const platform::LocalTime now = clock_.Now();
    EventSource source;
    source.networkForm = ShareLoad(share_.networkForm);
    source.node = node;
    source.tcpNode = ShareLoad(share_.tcpNode[node]) != 0;
    source.nodeType = ShareLoad(share_.nodeType[node]);
    const MessageRecord r = ConvertControllerEvent(EventReply(reply), source, now);

    if (!IsEventDateValid(r)) {
        // With a limit of 3, rePolls 0, 1 and 2 ask for another poll; at 3 the event goes to the
        // error file.
        if (rePolls < EVENT_DATE_REPOLLS) return EventOutcome::RePoll;
        const auto s = CurrentSettings();
        // Without its line the event would leave no trace: then it stays in the controller.
        if (s->dataFolder.empty() ||
            !AppendErrorMessage(platform::JoinPath(s->dataFolder, ERROR_MESSAGE_FILE), now, node, r))
            return EventOutcome::Kept;
        return EventOutcome::ErrorLogged;
    }
    const int year = 2000 + r.YearByte();
    return StoreOnce(UnacknowledgedDeletes::Node(node), r, year, year, EVENT_FILE_OPEN) ? EventOutcome::Stored
                                                                                        : EventOutcome::Kept;
}

bool EventStore::StoreReaderEvent(std::uint8_t controller, std::uint8_t sub, std::span<const std::uint8_t> reply)
{
    const MessageRecord r =
        ConvertReaderEvent(EventReply(reply), controller, sub, ShareLoad(share_.readerType[controller]), clock_.Now());
    // The backup copy is always 20xx.
    return StoreOnce(UnacknowledgedDeletes::Reader(controller, sub), r, ReaderDataYear(r), 2000 + r.YearByte(),
                     READER_FILE_OPEN);
}

bool EventStore::StoreOnce(std::uint32_t source, const MessageRecord& r, int dataYear, int backupYear,
                           OpenAttempts attempts)
{
    // True without any write, so that the caller sends the delete again.
    if (unacknowledged_.IsRepeat(source, r)) return true;
    // Pending before the append, so that a crash at any later step leaves a mark for the next
    // start to settle; no sync of its own (see UnacknowledgedDeletes).
    unacknowledged_.Pending(source, r);
    // False means the data folder's file did not take the record, so the mark is withdrawn and the
    // event can be stored when it is offered again.
    if (!StoreRecord(r, dataYear, backupYear, attempts)) {
        unacknowledged_.Forget(source);
        return false;
    }
    unacknowledged_.Stored(source);
    return true;
}

// Once the data folder's file has the record the result is true, whatever the later steps do: a
// false would have the event offered and appended again.
bool EventStore::StoreRecord(const MessageRecord& r, int dataYear, int backupYear, OpenAttempts attempts)
{
    const auto s = CurrentSettings();
    if (s->dataFolder.empty()) return false;
    MsgServerHold hold(msgServer_, waitMsgServer_);
    if (!hold.Held()) return false;
    const auto step = [&s](StoreStep at) {
        if (s->onStep) s->onStep(at);
    };
    step(StoreStep::BeforeAppend);
    const auto file = MessageFile::PathFor(s->dataFolder, dataYear, r.Month(), r.Day());
    if (!AppendMessageRecord(file, r, attempts, s->syncEvents, sleep_)) return false;
    step(StoreStep::Appended);
    // Best effort: the result is ignored and the copy is not synced.
    if (s->backup && !s->backupFolder.empty())
        AppendMessageRecord(MessageFile::PathFor(s->backupFolder, backupYear, r.Month(), r.Day()), r, attempts, false,
                            sleep_);
    UpdateDutyFile(r);
    step(StoreStep::AttendanceUpdated);
    // After the append, so that a record seen in the ring is already in its message file.
    WriteEventRing(share_, r);
    step(StoreStep::RingWritten);
    return true;
}

bool EventStore::WriteSystemRecord(std::uint8_t node, std::uint8_t code)
{
    const auto s = CurrentSettings();
    if (s->dataFolder.empty()) return false;
    // Read once, before the wait: the record's stamp and the file's date agree even when the wait
    // runs past midnight.
    const platform::LocalTime now = clock_.Now();
    const MessageRecord r = MakeSystemRecord(node, code, now);
    MsgServerHold hold(msgServer_, waitMsgServer_);
    if (!hold.Held()) return false;
    const bool ok = AppendMessageRecord(MessageFile::PathFor(s->dataFolder, now.year, now.month, now.day), r,
                                        SYSTEM_FILE_OPEN, false, sleep_);
    // Tried even when the append above failed, unlike an event's backup; only the data folder's
    // file decides the result.
    if (s->backup && !s->backupFolder.empty())
        AppendMessageRecord(MessageFile::PathFor(s->backupFolder, now.year, now.month, now.day), r, SYSTEM_BACKUP_OPEN,
                            false, sleep_);
    return ok;
}

bool EventStore::UpdateDutyFile(const MessageRecord& r)
{
    // Bit 0 of byte 15 marks an event that is not for attendance.
    if (!IsAttendanceCode(r[1]) || (r[15] & 0x01) != 0) return false;
    int day = r.Day();
    int month = r.Month();
    int year = 2000 + r.YearByte();
    int hour = r.Hour();
    const int minute = r.Minute();
    // The reader road has no date check: such a date names no attendance file.
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;

    // A stamp before the day's start belongs to the previous working day, with hours counted on
    // past 24. With dayStart 300, 02:30 on 1 March goes to the last day of February as 26:30,
    // which is minute 1590.
    if (hour * 60 + minute < ShareLoad(share_.dayStart)) {
        CCalendar().PrevDay(month, day, year);
        hour += 24;
    }
    // The count comes from the shared block, which other programs can write, so it is bounded
    // before it shapes a file.
    const int users = ShareLoad(share_.dutyUsers);
    if (users < 1 || users > DUTY_MAX_USERS) return false;
    const auto s = CurrentSettings();
    if (s->dataFolder.empty()) return false;

    std::optional<DutyFile> file =
        DutyFile::Open(DutyFile::PathFor(s->dataFolder, year, month, day), DUTY_FILE_OPEN, sleep_);
    if (!file || !file->Prepare(users)) return false;
    // High byte first: bytes 1 and 44 give user 300. Valid numbers run from 0 to users - 1.
    const int user = r[11] * 256 + r[12];
    if (user >= users) return false;
    DutyRecord record;
    if (!file->Read(user, record)) return false;
    const DutyRecord before = record;
    // The top three bits of byte 13 are the duty type, 0 to 7: 0x60 gives 3.
    UpdateDutyRecord(hour * 60 + minute, record, r[13] >> 5);
    // Both methods leave a record as it was for a stamp it holds already (an event settled
    // after a crash): then nothing is written.
    return record == before || file->Write(user, record);
}

// The leading :: in the call is needed: without it the name finds this member, whose parameters
// differ. The method is read for each stamp, so a change in the block applies from the next one.
void EventStore::UpdateDutyRecord(int minutes, DutyRecord& r, int dutyType) const
{
    ::UpdateDutyRecord(r, minutes, dutyType, ShareLoad(share_.dutyMethod));
}

// Takes no semaphore itself; the caller opens the file and keeps other writers away.
bool EventStore::ConvertDutyFile(DutyFile& file, int users) const
{
    return file.Convert(users);
}
