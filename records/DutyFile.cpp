/*
 * Keeps one day's attendance records in a file held open under an exclusive lock. A caller builds
 * the path, opens the file, runs Prepare to give it the needed length, then reads or writes single
 * records by user number. Single records change in place, while any change of shape builds the
 * whole content in memory and passes through Replace. The object owns one descriptor, and closing
 * it also ends the lock, so the lock lasts as long as the object unless a reshape swaps both.
 */
#include "records/DutyFile.h"

#include "platform/AtomicFile.h"
#include "platform/PathJoin.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Read by programs outside the system.
constexpr unsigned DUTY_FILE_MODE = 0644;

std::string NewRecords(int count)
{
    std::uint8_t one[DUTY_RECORD_SIZE];
    DutyRecord::New().Encode(one);
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * DUTY_RECORD_SIZE);
    for (int i = 0; i < count; ++i) out.append(reinterpret_cast<const char*>(one), sizeof one);
    return out;
}

// One pread may return fewer bytes than asked, so this loops until n bytes have arrived. End of
// file before that counts as failure, as does any error except an interrupted call.
bool ReadAt(int fd, void* buf, std::size_t n, off_t at)
{
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, at);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
        at += r;
    }
    return true;
}

// Divisibility by 48 alone cannot tell the forms apart: 15000 old records take 420000 bytes, which
// is also exactly 8750 x 48. Without this test Prepare could extend such a file as if it held new
// records.
bool IsOldFormLength(long long length)
{
    return std::any_of(std::begin(DUTY_USER_CHOICES), std::end(DUTY_USER_CHOICES),
                       [&](int u) { return length == static_cast<long long>(u) * static_cast<long long>(DUTY_OLD_RECORD_SIZE); });
}

} // namespace

std::filesystem::path DutyFile::PathFor(std::string_view folder, int year, int month, int day)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d%02d%02d.dut", year, month, day);
    return platform::JoinPath(folder, name);
}

std::optional<DutyFile> DutyFile::Open(const std::filesystem::path& path, OpenAttempts attempts,
                                       const RetrySleep& sleep)
{
    for (int i = 0; i < attempts.count; ++i) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, DUTY_FILE_MODE);
        if (fd >= 0) {
            // LOCK_NB makes a held file fail at once, so the waiting between attempts is left to
            // the sleep below, which is skipped after the last one.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return DutyFile(fd, path);
            ::close(fd);
        }
        if (i + 1 < attempts.count) sleep(attempts.pause);
    }
    return std::nullopt;
}

// The source is left with -1, so its destructor closes nothing and the lock stays with the new
// object.
DutyFile::DutyFile(DutyFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)) {}

DutyFile& DutyFile::operator=(DutyFile&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        path_ = std::move(o.path_);
    }
    return *this;
}

DutyFile::~DutyFile()
{
    if (fd_ >= 0) ::close(fd_);
}

long long DutyFile::Length() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

// With users = 10000 the target is 480000 bytes: a file of 240000 bytes gains 5000 new records,
// and one of 280000 bytes is converted. The old-form test for this count comes before the
// divisibility test.
bool DutyFile::Prepare(int users)
{
    const long long record = static_cast<long long>(DUTY_RECORD_SIZE);
    const long long want = users * record;
    const long long length = Length();
    if (length < 0) return false;
    if (length >= want) return true;
    if (length == 0) return Replace(NewRecords(users));
    if (length == users * static_cast<long long>(DUTY_OLD_RECORD_SIZE)) return Convert(users);
    // Records kept for fewer users (the users per file were raised during the day) survive;
    // an old file of another users count, or a length of no known form, is left alone.
    if (length % record != 0 || IsOldFormLength(length)) return false;
    std::string content(static_cast<std::size_t>(length), '\0');
    if (!ReadAt(fd_, content.data(), content.size(), 0)) return false;
    content += NewRecords(users - static_cast<int>(length / record));
    return Replace(content);
}

bool DutyFile::Convert(int users)
{
    const std::size_t count = static_cast<std::size_t>(users);
    std::string old(count * DUTY_OLD_RECORD_SIZE, '\0');
    if (!ReadAt(fd_, old.data(), old.size(), 0)) return false;
    std::string content(count * DUTY_RECORD_SIZE, '\0');
    for (std::size_t u = 0; u < count; ++u) {
        const auto* from = reinterpret_cast<const std::uint8_t*>(old.data()) + u * DUTY_OLD_RECORD_SIZE;
        DutyRecord::FromOld(from).Encode(reinterpret_cast<std::uint8_t*>(content.data()) + u * DUTY_RECORD_SIZE);
    }
    return Replace(content);
}

// The bytes go to a local buffer first, so r is unchanged when the read fails, for instance past
// the end of the file.
bool DutyFile::Read(int user, DutyRecord& r) const
{
    std::uint8_t b[DUTY_RECORD_SIZE];
    if (!ReadAt(fd_, b, sizeof b, static_cast<off_t>(user) * static_cast<off_t>(DUTY_RECORD_SIZE))) return false;
    r = DutyRecord::Decode(b);
    return true;
}

// A write beyond the end would lengthen the file, so Prepare must have made room for this user
// number first.
bool DutyFile::Write(int user, const DutyRecord& r)
{
    std::uint8_t b[DUTY_RECORD_SIZE];
    r.Encode(b);
    ssize_t n;
    do {
        n = ::pwrite(fd_, b, sizeof b, static_cast<off_t>(user) * static_cast<off_t>(DUTY_RECORD_SIZE));
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(sizeof b);
}

// The old descriptor is closed only once the new one exists, so after a failure the object still
// holds the old file and its lock.
bool DutyFile::Replace(const std::string& content)
{
    const int fd = platform::ReplaceFileAtomicallyLocked(path_, content, DUTY_FILE_MODE);
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    return true;
}
