#pragma once
// DutyFile: the attendance file of one working day, "%04d%02d%02d.dut", with one 48-byte
// DutyRecord per user number (user u at u x 48). Outside programs read these files. The
// writers' lock is an exclusive flock taken without waiting, as for the message files.
//
// A file is reshaped (filled with new records, converted from the 28-byte form, or extended
// after the users per file were raised) only as a whole: the new content goes to a temporary
// file beside it, which is synced and renamed over it, so a crash leaves the old file or the
// new one, never a mixture. A file whose length fits no known form is never shrunk or
// reinterpreted.

#include "records/DutyRecord.h"
#include "records/OpenAttempts.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

// The users-per-file settings offered; a file of one of these counts x 28 bytes is an old
// file, whichever the setting is now.
inline constexpr int DUTY_USER_CHOICES[] = {5000, 10000, 15000, 20000};
inline constexpr int DUTY_MAX_USERS = 20000;

class DutyFile {
public:
    // "<folder>/YYYYMMDD.dut".
    static std::filesystem::path PathFor(std::string_view folder, int year, int month, int day);

    // Opens (creating, never truncating) and takes the writers' lock; up to attempts.count
    // tries with attempts.pause after each failure. Empty when none succeeded.
    static std::optional<DutyFile> Open(const std::filesystem::path& path, OpenAttempts attempts,
                                        const RetrySleep& sleep = RealSleep);

    DutyFile(DutyFile&& o) noexcept;
    DutyFile& operator=(DutyFile&& o) noexcept;
    DutyFile(const DutyFile&) = delete;
    DutyFile& operator=(const DutyFile&) = delete;
    ~DutyFile();

    // Current length in bytes; -1 when it cannot be read.
    long long Length() const;

    // Makes the file hold `users` records: an empty file gets new records, a file of exactly
    // users x 28 bytes is converted, a whole number of 48-byte records fewer than `users` is
    // extended with new records, a longer file is left as it is. False (file untouched) for
    // any other length, or when the rewrite fails.
    bool Prepare(int users);

    // Rewrites a file of users x 28-byte records as users 48-byte records. True on success.
    bool Convert(int users);

    // Reads or writes user's record with one pread / pwrite. False on a short transfer.
    bool Read(int user, DutyRecord& r) const;
    bool Write(int user, const DutyRecord& r);

private:
    DutyFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    // Replaces the file by `content` with the platform's atomic replace (a synced temporary
    // file renamed over it, the folder synced); on success this object holds the new file,
    // locked before the rename.
    bool Replace(const std::string& content);

    int fd_ = -1;
    std::filesystem::path path_;
};
