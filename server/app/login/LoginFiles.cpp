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

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

void SyncFolder(const fs::path& folder)
{
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) (void)::fsync(dir.get());
}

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
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return r;
    r.size = static_cast<std::size_t>(st.st_size);
    if (r.size > maxBytes) {
        r.status = FileReadStatus::TooLarge;
        return r;
    }
    r.bytes.resize(r.size);
    std::size_t got = 0;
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

bool ReplaceFileAtomically(const fs::path& target, std::span<const std::uint8_t> content, unsigned mode)
{
    const fs::path folder = target.parent_path();
    std::string tmpl = (folder.empty() ? fs::path(".") : folder) / ("." + target.filename().string() + ".XXXXXX");
    Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));   // created 0600
    if (fd.get() < 0) return false;
    const bool ok = WriteAll(fd.get(), content.data(), content.size()) && ::fchmod(fd.get(), mode) == 0 &&
                    ::fsync(fd.get()) == 0 && ::close(fd.release()) == 0 &&
                    ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool KeepFileAside(const fs::path& path, fs::path* kept)
{
    const FileRead old = ReadSmallFile(path, 16u * 1024 * 1024);
    if (old.status == FileReadStatus::Missing || (old.status == FileReadStatus::Read && old.bytes.empty())) return true;
    if (old.status != FileReadStatus::Read) return false;

    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    const std::string base = path.filename().string() + ".kept-" + stamp;
    for (int n = 0; n < 100; ++n) {
        const fs::path name = path.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
        Fd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool ok = WriteAll(fd.get(), reinterpret_cast<const std::uint8_t*>(old.bytes.data()), old.bytes.size()) &&
                        ::fsync(fd.get()) == 0;
        if (!ok) {
            ::unlink(name.c_str());
            return false;
        }
        if (kept) *kept = name;
        return true;
    }
    return false;
}
