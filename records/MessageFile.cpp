#include "records/MessageFile.h"

#include "platform/PathJoin.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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
    for (int i = 0; i < attempts.count; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            for (auto waited = std::chrono::milliseconds(0);; waited += MESSAGE_LOCK_POLL) {
                if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return MessageFile(fd);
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

MessageFile::MessageFile(MessageFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}

MessageFile& MessageFile::operator=(MessageFile&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
}

MessageFile::~MessageFile()
{
    if (fd_ >= 0) ::close(fd_); // closing drops the flock
}

bool MessageFile::Append(const MessageRecord& r)
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    off_t end = st.st_size;
    // Writers hold the flock while they append, so the length cannot move under us.
    const off_t torn = end % static_cast<off_t>(MESSAGE_RECORD_SIZE);
    if (torn != 0) {
        end -= torn;
        if (::ftruncate(fd_, end) != 0) return false;
    }
    ssize_t n;
    do {
        n = ::write(fd_, r.data(), MESSAGE_RECORD_SIZE);
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(MESSAGE_RECORD_SIZE)) return true;
    // A short write, or an error that may have left part of the record: cut it off again.
    (void)::ftruncate(fd_, end);
    return false;
}

bool MessageFile::Sync()
{
    return ::fdatasync(fd_) == 0;
}

bool AppendMessageRecord(const std::filesystem::path& path, const MessageRecord& r, OpenAttempts attempts,
                         bool sync, const RetrySleep& sleep)
{
    std::optional<MessageFile> f = MessageFile::Open(path, attempts, sleep);
    if (!f) return false;
    if (!f->Append(r)) return false;
    return !sync || f->Sync();
}
