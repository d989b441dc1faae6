#pragma once
// EventStore: where the link engine's events go. It turns a poll reply into a MessageRecord,
// checks its date, and under "McuMsgServer" appends it to the message file of its date (and
// the backup copy), applies it to the attendance file and copies it into the EventRing; it
// also writes the engine's system records and the ErrorMessage.txt lines. The engine owns one
// and calls it from the link thread; UpdateDutyFile is also called by the message import on
// the user-interface thread while the link thread is paused.
//
// Files are written only under the folders of the settings (the profile), never under a path
// read from the shared block, which any client program can write.

#include "records/DutyFile.h"
#include "records/DutyRecord.h"
#include "records/MessageFile.h"
#include "records/MessageRecord.h"
#include "server/engine/ShareBlock.h"
#include "server/engine/UnacknowledgedDeletes.h"

#include "platform/Clock.h"
#include "platform/NamedSemaphore.h"
#include "platform/Profile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

// Extra polls of an event whose date is invalid before it goes to ErrorMessage.txt.
inline constexpr int EVENT_DATE_REPOLLS = 3;
// How long a writer waits for "McuMsgServer": its holders keep it for one append or one event.
inline constexpr std::chrono::milliseconds MSG_SERVER_WAIT{5000};
// Opens of a message file: an event's file and its backup, a reader event's and a system
// record's, a system record's backup copy.
inline constexpr OpenAttempts EVENT_FILE_OPEN{10, std::chrono::milliseconds(20)};
inline constexpr OpenAttempts READER_FILE_OPEN{10, std::chrono::milliseconds(2)};
inline constexpr OpenAttempts SYSTEM_FILE_OPEN{10, std::chrono::milliseconds(2)};
inline constexpr OpenAttempts SYSTEM_BACKUP_OPEN{1, std::chrono::milliseconds(0)};
// Opens of an attendance file: every 2 ms, for as long in all as an event's message file.
inline constexpr OpenAttempts DUTY_FILE_OPEN{100, std::chrono::milliseconds(2)};

// How far back from the end of its message file a start looks for an event a crash left
// pending: the writers of the meantime (Kestrin's gateway, a login record) add a few records.
inline constexpr std::size_t PENDING_SEARCH_RECORDS = 64;

// In the runtime folder: the events whose delete went unanswered (UnacknowledgedDeletes).
inline constexpr const char* UNACKNOWLEDGED_DELETES_FILE = "UnacknowledgedDeletes";

// The steps of an event's store, in their order.
enum class StoreStep {
    BeforeAppend,       // "McuMsgServer" held, nothing written yet
    Appended,           // in the data folder's message file (synced)
    AttendanceUpdated,  // the backup copy and the attendance file done
    RingWritten,        // in the EventRing
};

// Folders and switches from the profile "537Server".
struct EventStoreSettings {
    std::string dataFolder;    // Files/Path
    bool backup = false;       // Files/CHECK_BACKUP nonzero
    std::string backupFolder;  // Files/BACKUP_PATH
    // fdatasync an event's record in the data folder before it may be deleted from the
    // controller, whose copy is then gone. Off only for measurements.
    bool syncEvents = true;
    // Where the events whose delete went unanswered are kept across a crash (the runtime
    // folder); empty: in memory only.
    std::filesystem::path unacknowledgedFile;
    // Called at each step of an event's store, so that a test can end the process there.
    std::function<void(StoreStep)> onStep;

    static EventStoreSettings FromProfile(const platform::Profile& profile);
};

enum class EventOutcome {
    Stored,      // in the message file of its date: delete it from the controller
    RePoll,      // date invalid, re-polls left: poll the node again (rePolls + 1)
    ErrorLogged, // date stayed invalid, ErrorMessage.txt line written: delete it
    Kept,        // not stored this time: do not delete it, a later pass stores it
};

inline bool MayDelete(EventOutcome o)
{
    return o == EventOutcome::Stored || o == EventOutcome::ErrorLogged;
}

class EventStore {
public:
    // share: the mapped ShareBlock (network form, node table, attendance settings, ring). The
    // clock, the semaphore and the block outlive the store. waitMsgServer: how "McuMsgServer"
    // is waited for (empty: its own timed wait).
    EventStore(EventStoreSettings settings, const platform::Clock& clock, platform::NamedSemaphore& msgServer,
               ShareBlock& share, RetrySleep sleep = RealSleep, platform::SemaphoreWaiter waitMsgServer = {});

    // New folders or backup switch (the settings dialog); any thread.
    void SetSettings(const EventStoreSettings& settings);
    EventStoreSettings Settings() const;

    // The event road for a poll reply of node `node`: `reply` from its LEN byte on (receive
    // buffer from position 1). rePolls: extra polls already made for this event (0..3).
    // Link thread.
    EventOutcome StoreEvent(std::uint8_t node, std::span<const std::uint8_t> reply, int rePolls);

    // The reader event road (network form 0) for reader `sub` behind network controller
    // `controller`, for a good reply with LEN above 24 (the link thread judges that): no year
    // rule, no date check. True when stored: the event may be deleted. Link thread.
    bool StoreReaderEvent(std::uint8_t controller, std::uint8_t sub, std::span<const std::uint8_t> reply);

    // The answer to the "DEL" of the source's event (UnacknowledgedDeletes::Node or Reader)
    // that was just stored. Unacknowledged, the event is remembered: when the same source
    // offers it again, StoreEvent and StoreReaderEvent report it stored without storing it
    // again, so that it is deleted once more. Link thread.
    void DeleteAnswered(std::uint32_t source, bool acknowledged) { unacknowledged_.DeleteAnswered(source, acknowledged); }

    // EV_NODE_LOST or EV_NODE_BACK of `node` into the message file of the PC date (and the
    // backup copy). True when it reached the data folder's file. Link thread.
    bool WriteSystemRecord(std::uint8_t node, std::uint8_t code);

    // Applies an attendance event to the attendance file of its working day. True when its
    // record holds the stamp (written, or unchanged: a stamp it held already); false for other
    // codes, events marked not for attendance, dates outside the month table, user numbers at
    // or beyond the users per file, and files that cannot be opened or have no known form.
    // Cost independent of the users per file (but for the day's first touch, which shapes the
    // file). Caller holds "McuMsgServer" or has paused the link thread.
    bool UpdateDutyFile(const MessageRecord& r);

    // One stamp into a record by the shared block's attendance method.
    void UpdateDutyRecord(int minutes, DutyRecord& r, int dutyType) const;

    // Rewrites an attendance file of users 28-byte records in the 48-byte form.
    bool ConvertDutyFile(DutyFile& file, int users) const;

private:
    // Append, backup, attendance, ring with "McuMsgServer" held; false (nothing else done)
    // when the data folder's file did not take the record.
    bool StoreRecord(const MessageRecord& r, int dataYear, int backupYear, OpenAttempts attempts);
    // StoreRecord, or nothing for the repeat of an event whose delete went unanswered; the
    // record is then remembered until its delete is acknowledged.
    bool StoreOnce(std::uint32_t source, const MessageRecord& r, int dataYear, int backupYear, OpenAttempts attempts);

    // At the start: an event a crash left pending counts as stored when its message file
    // holds it near the end (its attendance update is then made sure of), else it is not.
    void SettlePendingEvents();

    std::shared_ptr<const EventStoreSettings> CurrentSettings() const;

    mutable std::mutex settingsMutex_;
    std::shared_ptr<const EventStoreSettings> settings_;
    const platform::Clock& clock_;
    platform::NamedSemaphore& msgServer_;
    ShareBlock& share_;
    RetrySleep sleep_;
    platform::SemaphoreWaiter waitMsgServer_;
    UnacknowledgedDeletes unacknowledged_;   // link thread
};
