/*
 * Builds the fixed-size login or logout record from two clock readings and appends it to the day's
 * message file and, if wanted, to a backup copy.
 */
#include "server/app/login/LoginRecord.h"

#include "server/app/login/AccountTable.h"
#include "records/MessageFile.h"

#include <algorithm>

namespace {

bool IsCalendarDate(const platform::LocalTime& t)
{
    // Plain range checks; the year limit keeps the date in the file name at eight digits.
    return t.year >= 0 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31;
}

} // namespace

MessageRecord MakeLoginRecord(std::uint8_t code, std::int32_t user, std::string_view name,
                              const platform::LocalTime& first, const platform::LocalTime& second)
{
    MessageRecord r;
    StampPcTime(r, 3, first);
    r[LOGIN_RECORD_CODE_AT] = code;
    // At most 19 bytes are copied, to 12..30, so byte 31 stays zero as the terminator.
    const std::string_view cut = CutAccountText(name, LOGIN_RECORD_NAME_SIZE - 1);
    std::copy(cut.begin(), cut.end(), r.bytes.begin() + LOGIN_RECORD_NAME_AT);
    StampPcTime(r, MSG_PC_TIME_SESSION, second);
    // An index outside the account table is stored as 0: 63 gives 63, 120 gives 0.
    r[LOGIN_RECORD_USER_AT] = static_cast<std::uint8_t>(IsAccountIndex(user) ? user : 0);
    return r;
}

int AppendLoginRecord(const MessageRecord& r, const platform::LocalTime& first, const LoginRecordTarget& target)
{
    if (target.messageFolder.empty() || !IsCalendarDate(first)) return 0;
    const bool ok = AppendMessageRecord(MessageFile::PathFor(target.messageFolder, first.year, first.month, first.day),
                                        r, LOGIN_FILE_OPEN, false, target.sleep);
    // The copy is tried even when the main file failed, and its result does not change the return
    // value.
    if (target.backup && !target.backupFolder.empty())
        (void)AppendMessageRecord(MessageFile::PathFor(target.backupFolder, first.year, first.month, first.day), r,
                                  LOGIN_BACKUP_OPEN, false, target.sleep);
    return ok ? 1 : 0;
}
