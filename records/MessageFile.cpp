/*
 * Gives the append helper the shape of a daily message file by fixing its unit to one record.
 * MessageFile serves callers that append several records under one lock, and AppendMessageRecord
 * those with a single record.
 */
#include "records/MessageFile.h"

#include "platform/PathJoin.h"

#include <cstdio>
#include <utility>

std::filesystem::path MessageFile::PathFor(std::string_view folder, int year, int month, int day)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.msg", year, month, day);
    return platform::JoinPath(folder, name);
}

std::optional<MessageFile> MessageFile::Open(const std::filesystem::path& path, OpenAttempts attempts,
                                             const RetrySleep& sleep)
{
    std::optional<AppendFile> f = AppendFile::Open(path, attempts, sleep);
    if (!f) return std::nullopt;
    return MessageFile(std::move(*f));
}

// Passing the record size as the unit is what lets a torn tail be found: a file of 250 bytes is
// cut to 200 before the new record goes in.
bool MessageFile::Append(const MessageRecord& r)
{
    return file_.Append(std::string_view(reinterpret_cast<const char*>(r.data()), MESSAGE_RECORD_SIZE),
                        MESSAGE_RECORD_SIZE);
}

bool MessageFile::Sync()
{
    return file_.Sync();
}

bool AppendMessageRecord(const std::filesystem::path& path, const MessageRecord& r, OpenAttempts attempts,
                         bool sync, const RetrySleep& sleep)
{
    return AppendToFile(path, std::string_view(reinterpret_cast<const char*>(r.data()), MESSAGE_RECORD_SIZE),
                        MESSAGE_RECORD_SIZE, attempts, sync, sleep);
}
