/*
 * Reads a small regular file whole into memory and turns each failure into a status. The result
 * starts as Failed, so the early returns that set no status report a failure.
 */
#include "server/app/login/LoginFiles.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace

FileRead ReadSmallFile(const fs::path& path, std::size_t maxBytes)
{
    FileRead r;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        r.status = errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed;
        return r;
    }
    struct stat st {};
    // The check is made on the open descriptor, so type and size belong to the file being read. A
    // folder can be opened read-only too, and ends here as Failed.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return r;
    r.size = static_cast<std::size_t>(st.st_size);
    if (r.size > maxBytes) {
        r.status = FileReadStatus::TooLarge;
        return r;
    }
    r.bytes.resize(r.size);
    std::size_t got = 0;
    // One read may return less than asked, so the loop goes on from `got`. Bytes appended after
    // the size was taken are left out, which keeps the result within maxBytes.
    while (got < r.size) {
        const ssize_t n = ::read(fd.get(), r.bytes.data() + got, r.size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;   // shrank under us: take what is there
        got += static_cast<std::size_t>(n);
    }
    r.bytes.resize(got);
    r.size = got;
    r.status = FileReadStatus::Read;
    return r;
}
