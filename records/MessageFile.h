#pragma once
// MessageFile: the daily file "%04d%02d%02d.msg" of 100-byte MessageRecords, appended at the
// end. Every writer of message files (the link thread, the login records, the message
// import, the alarm-panel gateway) appends through this class, which appends through
// AppendFile: a record is written whole with one write or not at all, the file stays a
// sequence of whole records, one writer holds it at a time, and opening never blocks beyond
// the caller's bounded attempts.
// Every writer either holds "McuMsgServer" around its append (the link thread, Kestrin's
// gateway, and the message import must too) or, like the login records, which may be written
// without it, waits for the writers' lock within a bound (OpenAttempts::lockWait): so no
// writer's hold makes another's append fail.

#include "records/AppendFile.h"
#include "records/MessageRecord.h"
#include "records/OpenAttempts.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

class MessageFile {
public:
    // "<folder>/YYYYMMDD.msg"; the folder may end with a separator or not.
    static std::filesystem::path PathFor(std::string_view folder, int year, int month, int day);

    // Opens (creating it when missing, never truncating) and takes the writers' lock, trying
    // up to attempts.count times with attempts.pause after each failure; an attempt that finds
    // the file held waits up to attempts.lockWait for it. Empty when no attempt succeeded:
    // the folder is missing or another writer holds the file (errno tells which).
    static std::optional<MessageFile> Open(const std::filesystem::path& path, OpenAttempts attempts,
                                           const RetrySleep& sleep = RealSleep);

    // Appends one record with one write. A tail shorter than a record (left by a writer that
    // died inside its write, which therefore never reported its record stored) is cut off
    // first. A short or failed write is undone. True when the whole record is in the file.
    bool Append(const MessageRecord& r);
    // Forces the appended records to the disk (fdatasync). True on success.
    bool Sync();

private:
    explicit MessageFile(AppendFile f) : file_(std::move(f)) {}
    AppendFile file_;
};

// Open, one append, close: the form of every single-record writer. With `sync` the record
// is on the disk before it returns. True when the record was appended.
bool AppendMessageRecord(const std::filesystem::path& path, const MessageRecord& r, OpenAttempts attempts,
                         bool sync, const RetrySleep& sleep = RealSleep);
