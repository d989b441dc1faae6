/*
 * Appends blocks of bytes to a file under an exclusive flock, so writers taking the same lock do
 * not interleave. Open retries both the open and the lock, and Append works on the descriptor it
 * yields. The object owns descriptor and lock until it is destroyed or moved from; AppendToFile
 * runs the whole sequence for a single block.
 */
#include "records/AppendFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::optional<AppendFile> AppendFile::Open(const std::filesystem::path& path, OpenAttempts attempts,
                                           const RetrySleep& sleep)
{
    for (int i = 0; i < attempts.count; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // The lock wait starts afresh with each attempt and adds up the sleeps asked for, not
            // the time elapsed.
            for (auto waited = std::chrono::milliseconds(0);; waited += MESSAGE_LOCK_POLL) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return AppendFile(fd);
                if (errno != EWOULDBLOCK || waited >= attempts.lockWait) break;
                sleep(MESSAGE_LOCK_POLL);
            }
            const int err = errno;
            ::close(fd);
            errno = err;   // the caller may say why
        }
        if (i + 1 < attempts.count) sleep(attempts.pause);
    }
    return std::nullopt;
}

AppendFile::AppendFile(AppendFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

AppendFile& AppendFile::operator=(AppendFile&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

AppendFile::~AppendFile()
{
    if (fd_ >= 0) ::close(fd_); // closing drops the flock
}

bool AppendFile::Append(std::string_view bytes, std::size_t unit)
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    off_t end = st.st_size;
    // Writers hold the flock while they append, so the length cannot move under us.
    const off_t torn = unit > 1 ? end % static_cast<off_t>(unit) : 0;
    // With unit 16 and a length of 35, torn is 3 and the file is cut to 32, so the new bytes start
    // on a record boundary.
    if (torn != 0) {
        end -= torn;
        if (::ftruncate(fd_, end) != 0) return false;
    }
    ssize_t n;
    // A write that fails with EINTR has written nothing, so repeating it cannot duplicate bytes.
    do {
        n = ::write(fd_, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(bytes.size())) return true;
    // A short write, or an error that may have left part of the bytes: cut them off again.
    (void)::ftruncate(fd_, end);
    return false;
}

bool AppendFile::Sync()
{
    return ::fdatasync(fd_) == 0;
}

bool AppendToFile(const std::filesystem::path& path, std::string_view bytes, std::size_t unit,
                  OpenAttempts attempts, bool sync, const RetrySleep& sleep)
{
    std::optional<AppendFile> f = AppendFile::Open(path, attempts, sleep);
    if (!f) return false;
    if (!f->Append(bytes, unit)) return false;
    // When Sync fails the bytes stay appended, so false does not prove the file is unchanged.
    return !sync || f->Sync();
}
