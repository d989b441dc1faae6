#pragma once
// The operator records EV_LOGIN (20) and EV_LOGOUT (21): 100-byte MessageRecords appended to
// the daily message file of the PC date, and to its copy in the backup folder when backup is
// on. Bytes:
//   3..9    second, minute, hour, weekday (1 = Sunday), day, month, year % 100 of a first
//           reading of the PC's local time
//   10      the code
//   12..31  the account's name, zero-terminated, zero after it
//   81..87  the same seven of a second reading
//   96      the account's index 0..119
//   every other byte 0; each time byte 0xFF when its reading is not a calendar time.
// The file is named after the first reading, so a login at 23:59:59.9 goes into that day's
// file even when the second reading already shows the next day.

#include "platform/Clock.h"
#include "records/MessageRecord.h"
#include "records/OpenAttempts.h"

#include <chrono>
#include <cstdint>
#include <string_view>

// The data folder's file is tried 10 times, 2 ms apart; the backup file once. A login record
// may be written without "McuMsgServer" (at shut-down, or when it stays taken), so each
// attempt waits up to 100 ms for the writers' lock: about 1 s in all, far longer than the link
// thread holds a file for one synced append, and still short on the user-interface thread.
inline constexpr std::chrono::milliseconds LOGIN_LOCK_WAIT{100};
inline constexpr OpenAttempts LOGIN_FILE_OPEN{10, std::chrono::milliseconds(2), LOGIN_LOCK_WAIT};
inline constexpr OpenAttempts LOGIN_BACKUP_OPEN{1, std::chrono::milliseconds(0), LOGIN_LOCK_WAIT};

inline constexpr std::size_t LOGIN_RECORD_CODE_AT = 10;
inline constexpr std::size_t LOGIN_RECORD_NAME_AT = 12;
inline constexpr std::size_t LOGIN_RECORD_NAME_SIZE = 20;
inline constexpr std::size_t LOGIN_RECORD_USER_AT = 96;

// The record of `user` named `name` (CP950; cut so that its zero fits the 20 bytes). Pure.
MessageRecord MakeLoginRecord(std::uint8_t code, std::int32_t user, std::string_view name,
                              const platform::LocalTime& first, const platform::LocalTime& second);

// Where the record goes and how the files are tried.
struct LoginRecordTarget {
    std::string_view messageFolder;   // the data folder
    bool backup = false;              // Files/CHECK_BACKUP nonzero
    std::string_view backupFolder;    // Files/BACKUP_PATH
    RetrySleep sleep = RealSleep;
};

// Appends `r` to "<folder>/YYYYMMDD.msg" of the date `first`, then to the backup copy. Takes
// no lock: the caller holds "McuMsgServer" where it should. 1 when the data folder's file got
// the record; 0 when its folder is not set, `first` is not a calendar date (no file can be
// named), or no attempt opened it. A failed backup copy is not reported.
int AppendLoginRecord(const MessageRecord& r, const platform::LocalTime& first, const LoginRecordTarget& target);
