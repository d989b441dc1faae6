#include "server/engine/ClientEventFile.h"

#include "server/engine/ClientEventRecord.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owner and group may read and write; the folder decides who reaches the file at all.
constexpr mode_t REQUEST_FILE_MODE = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
// Never follow a link, never wait in open (a FIFO), never become a controlling terminal.
constexpr int OPEN_FLAGS = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// Create-or-open: a file deleted between the two opens is created on the next round.
constexpr int CREATE_ROUNDS = 2;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; 0, or the errno of close (a network file system reports a lost write here).
    int Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// 0 when fd is a regular file, else EINVAL (or the errno of fstat); its stamp into `stamp`.
int RegularFile(int fd, ClientEventFile::Stamp* stamp = nullptr)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (stamp) {
        stamp->device = st.st_dev;
        stamp->inode = st.st_ino;
        stamp->size = static_cast<std::uint64_t>(st.st_size);
        stamp->modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return 0;
}

// Writes all n bytes at `offset`; 0 or errno.
int WriteAll(int fd, const std::uint8_t* data, std::size_t n, off_t offset)
{
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, data, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;
        data += w;
        n -= static_cast<std::size_t>(w);
        offset += w;
    }
    return 0;
}

// Reads up to n bytes from offset 0; the count, or -1 with errno set.
ssize_t ReadUpTo(int fd, std::uint8_t* data, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, data + got, n - got, static_cast<off_t>(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

} // namespace

int ClientEventFile::WriteRequest(const std::uint8_t* frame, std::size_t count) const
{
    int fd = -1;
    bool created = false;
    for (int round = 0; round < CREATE_ROUNDS && fd < 0; ++round) {
        fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | OPEN_FLAGS, REQUEST_FILE_MODE);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) fd = ::open(path_.c_str(), O_RDWR | OPEN_FLAGS);
        if (fd < 0 && errno != ENOENT) break;
    }
    if (fd < 0) return errno;
    Fd file(fd);
    if (const int e = RegularFile(fd)) return e;
    // The umask would take the group's write right, which the serving server needs.
    if (created) ::fchmod(fd, REQUEST_FILE_MODE);

    // Emptied first: nothing of an older answer can be read as part of this request.
    if (::ftruncate(fd, 0) != 0) return errno;
    const std::vector<std::uint8_t> record = EncodePendingRecord(frame, count);
    if (const int e = WriteAll(fd, record.data(), record.size(), 0)) return e;
    return file.Close();
}

ClientEventFile::ReadResult ClientEventFile::Read(std::size_t max) const
{
    ReadResult r;
    Fd file(::open(path_.c_str(), O_RDONLY | OPEN_FLAGS));
    if (!file.Valid()) {
        r.error = errno;
        return r;
    }
    if ((r.error = RegularFile(file.Get(), &r.stamp)) != 0) return r;
    r.bytes.resize(max);
    const ssize_t n = ReadUpTo(file.Get(), r.bytes.data(), max);
    if (n < 0) {
        r.error = errno;
        r.bytes.clear();
        return r;
    }
    r.bytes.resize(static_cast<std::size_t>(n));
    return r;
}

bool ClientEventFile::Remove() const
{
    return ::unlink(path_.c_str()) == 0 || errno == ENOENT;
}

ClientEventFile::WriteBackResult ClientEventFile::WriteAnswer(std::span<const std::uint8_t> served, bool good,
                                                              const std::uint8_t* rx) const
{
    Fd file(::open(path_.c_str(), O_RDWR | OPEN_FLAGS));
    if (!file.Valid()) return {WriteBack::NotOpened, errno, {}};
    const int fd = file.Get();
    if (const int e = RegularFile(fd)) return {WriteBack::NotOpened, e, {}};

    // A client that gave up may have written its next request meanwhile: that one is left for
    // the next pass instead of being answered with this reply.
    std::vector<std::uint8_t> now(served.size());
    const ssize_t n = ReadUpTo(fd, now.data(), now.size());
    if (n < 0) return {WriteBack::NotOpened, errno, {}};
    if (static_cast<std::size_t>(n) != served.size() || !std::equal(served.begin(), served.end(), now.begin()))
        return {WriteBack::Superseded, 0, {}};

    const auto failed = [fd](int e) {
        WriteBackResult r{WriteBack::WriteFailed, e, {}};
        RegularFile(fd, &r.stamp);
        return r;
    };
    auto record = EncodeAnswerRecord(good ? SIO_PENDING : SIO_FAILED, rx);
    if (const int e = WriteAll(fd, record.data(), record.size(), 0)) return failed(e);
    if (good) {
        // On a network file system the reply must be out before the state that releases it.
        if (::fdatasync(fd) != 0) return failed(errno);
        std::uint8_t done[CLIENT_EVENT_STATE_SIZE];
        EncodeClientEventState(SIO_DONE, done);
        if (const int e = WriteAll(fd, done, sizeof done, 0)) return failed(e);
    }
    WriteBackResult closed{WriteBack::Written, 0, {}};
    RegularFile(fd, &closed.stamp);
    if (const int e = file.Close()) {
        closed.result = WriteBack::WriteFailed;
        closed.error = e;
    }
    return closed;
}
